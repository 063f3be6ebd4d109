#pragma once

#include <string>
#include <vector>

#include "framework/types.h"

// A menu bar as data: popups of items. '&' marks the mnemonic letter ("&System"); "&&" is a
// plain '&'. A separator is an item with separator set.
struct MenuItem {
    std::string text{};
    UINT id = 0;
    bool separator = false;

    static MenuItem Separator() { return MenuItem{"", 0, true}; }
};

struct MenuPopup {
    std::string text{};
    std::vector<MenuItem> items{};
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuPopup> popups{};
};
