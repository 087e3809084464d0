# SPDX-License-Identifier: MIT
# Starts from odd places: a program folder whose name is not UTF-8, and a
# settings file that is no ordinary small file.

# The program folder copied to a Windows-1250 name: skin, start page, hot folders and about page as usual.
check_program_folder_not_utf8() {
    step "a program folder whose name is not UTF-8"
    local odd="$WORK/Program "$'\x9a\xe9'
    cp -a "$PROGRAM_DIR" "$odd"
    rm -f "$XDG_CONFIG_HOME/Pelkar/Viewer.ini"
    cd "$WORK/browse" || fail "no folder $WORK/browse"
    start_program viewer-odd-folder.log "$odd/viewer"
    find_main_window
    no_window_titled "Chyba načítania!" || fail "an error box at start"
    expect_skin "the skin does not show" Window.bmp "${BARE_WINDOW[@]}"
    check_start_page
    cp "$WORK/start-page.png" "$ARTIFACTS/start-page-odd-folder.png"

    step "the pictures list of a program folder whose name is not UTF-8"
    choose m1
    show_panel obrazky
    expect_entries FolderList 2
    open_first FolderList
    wait_until "$SOON" picture_shown "$odd/Pictures/Kvet.png" 144 88 ||
        fail "Kvet.png from the pictures list is not shown at (144, 88)"
    snap
    cp "$WORK/window.png" "$ARTIFACTS/odd-program-folder.png"
    step "the about page of a program folder whose name is not UTF-8"
    click B5
    wait_until "$SOON" about_page_shown || fail "the about page does not show in the web panel"
    cp "$WORK/right.png" "$ARTIFACTS/about-odd-folder.png"
    check_exit B6
    rm -rf "$odd"
}

# A FIFO, a link to an endless device and a valid store of 100 MB in the
# settings file's place: the viewer starts with its defaults and answers at
# once, and the file stays as it was.
check_store_not_a_small_file() {
    local store="$XDG_CONFIG_HOME/Pelkar/Viewer.ini" kind before pressed
    for kind in "a FIFO" "a link to /dev/zero" "a valid store of 100 MB"; do
        step "a settings file that is $kind"
        rm -rf "$store"
        mkdir -p "${store%/*}"
        case $kind in
        *FIFO) mkfifo "$store" ;;
        *zero) ln -s /dev/zero "$store" ;;
        *MB) { printf '[Skin]\nVybraty=Main\n[Zlozky]\nPoznamka=' && head -c 100M /dev/zero | tr '\0' a && echo; } >"$store" ;;
        esac
        before=$(stat -c '%F %s %Y' "$store")
        start_viewer viewer-store.log
        find_main_window
        echo "main window shown after $(($(now_ms) - VIEWER_STARTED)) ms"
        no_window_titled "Chyba načítania!" || fail "an error box at start"
        expect_skin "the skin does not show" Window.bmp "${BARE_WINDOW[@]}"
        pressed=$(now_ms)
        click B1
        wait_until "$SOON" menu_open || fail "a click on B1 did not open the mode menu"
        echo "the mode menu opened $(($(now_ms) - pressed)) ms after the click"
        [ "$(stat -c '%F %s %Y' "$store")" = "$before" ] || fail "the settings file changed"
        check_exit B6
    done
    rm -f "$store"
}
