/*
 * Keeps each kind of resource in a map keyed by its number. Adding a number that is already
 * present replaces that entry. The Find methods return a pointer to the stored value, or null when
 * the number is absent. Since std::map does not move its nodes, such a pointer stays valid when
 * other numbers are added later.
 */
#pragma once

#include <map>
#include <string>

#include "framework/bitmap.h"
#include "framework/dialog_template.h"
#include "framework/menu_template.h"
#include "framework/string_table.h"

// Everything the program refers to by resource number: dialog templates, menus, strings,
// bitmaps and icons. The application object owns one; the resources area fills it at start.
class CResourceTable {
public:
    // The key comes from the template's own id.
    void AddDialog(DialogTemplate dialog) { m_dialogs[dialog.id] = std::move(dialog); }
    void AddMenu(MenuTemplate menu) { m_menus[menu.id] = std::move(menu); }
    void AddString(UINT id, std::string text) { m_strings.Add(id, std::move(text)); }
    void AddBitmap(int id, CBitmap bitmap) { m_bitmaps[id] = std::move(bitmap); }
    void AddIcon(int id, CBitmap icon) { m_icons[id] = std::move(icon); }

    const DialogTemplate* FindDialog(int id) const { return Find(m_dialogs, id); }
    const MenuTemplate* FindMenu(int id) const { return Find(m_menus, id); }
    const CBitmap* FindBitmap(int id) const { return Find(m_bitmaps, id); }
    const CBitmap* FindIcon(int id) const { return Find(m_icons, id); }
    CStringTable& Strings() { return m_strings; }
    const CStringTable& Strings() const { return m_strings; }

private:
    // Shared by all four maps; the pointer refers to the map's own entry, not to a copy.
    template <class Map>
    static const typename Map::mapped_type* Find(const Map& map, int id) {
        auto it = map.find(id);
        return it == map.end() ? nullptr : &it->second;
    }
    std::map<int, DialogTemplate> m_dialogs;
    std::map<int, MenuTemplate> m_menus;
    std::map<int, CBitmap> m_bitmaps;
    std::map<int, CBitmap> m_icons;
    CStringTable m_strings;
};
