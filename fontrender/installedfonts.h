#pragma once
// The fonts installed on the machine, as fontconfig lists them.

#include <string>
#include <vector>

struct InstalledFont {
    std::string family; // "DejaVu Sans"
    std::string style;  // "Bold"
    std::string file;   // its path
    bool scalable = true;
    bool operator==(const InstalledFont &) const = default;
};

// Every installed font face fontconfig knows whose file FreeType can open,
// sorted by family, then style; bitmap fonts included.
std::vector<InstalledFont> ListInstalledFonts();
