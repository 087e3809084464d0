// SPDX-License-Identifier: MIT
#pragma once

namespace run {

/**
 * Plays a short generated sound through the media backend and waits for it
 * to play to its end: the proof that the media player can play, which a
 * backend that merely reports itself available does not give.
 * @note Events other than user input are handled meanwhile; the wait ends
 * after timeoutMs at the latest.
 * @throws forms::RuntimeError 429, naming the media player, when the sound
 * does not play to its end.
 */
void requirePlayback(int timeoutMs = 10000);

} // namespace run
