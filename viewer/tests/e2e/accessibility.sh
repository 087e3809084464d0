# SPDX-License-Identifier: MIT
# The viewer worked by a screen-reader user: through the accessibility bus
# alone, with no mouse and no key, the same walk a mouse user takes, with the
# same results on screen. The trees the bus shows are kept as artifacts.

check_accessibility() {
    step "the accessibility bus"
    start_accessibility_bus || fail "no accessibility bus"
    trap 'stop_everything; stop_accessibility_bus; rm -rf "$WORK"' EXIT
    start_viewer viewer-accessibility.log
    find_main_window
    bus wait frame "Pelkar Orbalux 3.0" 20000 || fail "the main window is not on the accessibility bus"
    bus dump >"$ARTIFACTS/tree-start.txt" || fail "no tree to dump"
    grep -q "(language sk" "$ARTIFACTS/tree-start.txt" || fail "the viewer does not say it speaks Slovak"
    bus count >"$ARTIFACTS/unnamed-start.txt" || fail "controls a mouse can click lack a role, name or action: $(cat "$ARTIFACTS/unnamed-start.txt")"

    step "the mode menu through the bus"
    choose_on_bus "Obrázky" "Režim obrázkov"

    step "a picture selected in the file list through the bus"
    bus press "list item" "a-obraz.png" || fail "no entry a-obraz.png to press"
    bus wait image "a-obraz.png" || fail "the picture is not on the bus"
    wait_until "$SOON" picture_shown "$WORK/browse/a-obraz.png" 144 88 ||
        fail "the picture pressed on the bus is not shown as a mouse click shows it"
    bus wait label "$WORK/browse/a-obraz.png" || fail "the status line does not read the file"
    bus dump >"$ARTIFACTS/tree-picture.txt"

    step "the settings dialog through the bus"
    bus press "push button" "Nastavenia" || fail "no settings button to press"
    bus wait dialog "Pelkar Orbalux 3.0 - nastavenia" || fail "the settings dialog is not on the bus"
    bus dump >"$ARTIFACTS/tree-settings.txt"
    local label
    for label in "Obrázky:" "Zvuky a hudba:" "Videoklipy:"; do
        grep -Eq "(text|entry): '$label'" "$ARTIFACTS/tree-settings.txt" || fail "no text box named \"$label\""
    done
    bus count >"$ARTIFACTS/unnamed-settings.txt" || fail "the settings dialog has unnamed controls: $(cat "$ARTIFACTS/unnamed-settings.txt")"
    bus press "push button" "Zrušiť" || fail "no Zrušiť to press"
    bus gone dialog "Pelkar Orbalux 3.0 - nastavenia" || fail "Zrušiť did not close the settings dialog"
    wait_until "$SOON" no_window_titled "Pelkar Orbalux 3.0 - nastavenia" || fail "the settings window stayed on screen"

    step "a text read through the bus"
    choose_on_bus "Texty" "Režim textov"
    bus press "list item" "0-text.txt" || fail "no entry 0-text.txt to press"
    bus wait "document frame" "0-text.txt" || fail "the text is not on the bus"
    local shown
    shown=$(bus text "document frame" "0-text.txt") || fail "the text cannot be read"
    [ "${shown%%$'\n'*}" = "Prvý riadok" ] || fail "the first row reads \"${shown%%$'\n'*}\""
    bus dump >"$ARTIFACTS/tree-text.txt"
    snap
    cp "$WORK/window.png" "$ARTIFACTS/text-through-the-bus.png"
}

# Opens the mode menu and picks a mode through the bus; waits for the status line to name it.
choose_on_bus() {
    bus press "push button" "Vybrať režim prezerania" || fail "no mode button to press"
    bus wait "popup menu" "Režim prezerania" || fail "the mode menu did not open"
    bus count >"$ARTIFACTS/unnamed-menu.txt" || fail "the menu has unnamed controls: $(cat "$ARTIFACTS/unnamed-menu.txt")"
    bus dump >"$ARTIFACTS/tree-menu.txt"
    bus press "menu item" "$1" || fail "no menu item $1"
    bus gone "popup menu" "Režim prezerania" || fail "the mode menu stayed open"
    # The status line takes clicks (it reveals a hidden button), so it reads as a button.
    bus wait "push button" "$2" || fail "the status line does not read $2"
}
