// Bakes a TrueType font into the atlas file the renderer reads as it is, so
// a program that draws text (the browser build) skips the baking at start-up:
//   font_bake FONT.ttf OUT.font
#include <cstdio>
#include <string>

#include "backends/render/font.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: font_bake FONT.ttf OUT.font\n");
        return 2;
    }
    GlRender::Font font;
    std::string error;
    if (!font.Load(argv[1], error) || !font.Save(argv[2], error)) {
        std::fprintf(stderr, "font_bake: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
