// SPDX-License-Identifier: MIT
// Sets the screen's colour profile as a desktop's colour manager does: the
// _ICC_PROFILE property of the X root window (_ICC_PROFILE_n for screen n).
//   forms_rootprofile FILE [n]      sets it to the bytes of FILE
//   forms_rootprofile --remove [n]  removes it
// xprop cannot: it sets at most 64 elements.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <xcb/xcb.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE|--remove [SCREEN]\n", argv[0]);
        return 2;
    }
    const int n = argc == 3 ? std::atoi(argv[2]) : 0;
    const std::string name = n > 0 ? "_ICC_PROFILE_" + std::to_string(n) : "_ICC_PROFILE";
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.c_str()), nullptr);
    if (!atom)
        return 1;
    xcb_void_cookie_t request {};
    if (std::strcmp(argv[1], "--remove") == 0) {
        request = xcb_delete_property_checked(connection, root, atom->atom);
    } else {
        std::ifstream file(argv[1], std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof())
            return 1;
        request = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
            uint32_t(bytes.size()), bytes.data());
    }
    std::free(atom);
    xcb_generic_error_t* error = xcb_request_check(connection, request);
    if (error)
        std::fprintf(stderr, "X error %d\n", int(error->error_code));
    std::free(error);
    xcb_disconnect(connection);
    return error ? 1 : 0;
}
