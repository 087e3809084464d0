// SPDX-License-Identifier: MIT
#pragma once

namespace forms {

/**
 * Ranks the playback engine's network and playlist elements, and the AIFF
 * reader that locks up on seeks, so that it never picks them: the player
 * plays the file it is given and nothing else. Ranks are read once, when the
 * multimedia backend starts, so this runs before anything in the process
 * starts it (the runtime's process preparation does it). A rank the user
 * set for an element stays.
 */
void setAsideUnsafeMediaElements();

/**
 * Starts the playback engine's framework on a second thread, once: its
 * plugin registry is read (and made, on a machine's first run, which scans
 * every plugin) so that the first play does not wait for it. Returns at once.
 * @note The registry is a few megabytes; the plugins themselves and the
 * player are loaded only when a file is first played.
 */
void prepareMediaBackend();

/** Waits until a preparation started by prepareMediaBackend() has finished (tests, benchmarks). */
void waitForMediaBackend();

} // namespace forms
