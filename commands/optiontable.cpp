/*
 * Builds the program's table of command declarations and answers lookups into it. Four small
 * builders (flag, valued, choice, suggested) each fill one kind of OptionDecl. declareCommands
 * uses them to assemble every command's forms, options and notes, and options shared by several
 * commands are declared once and copied into each list. Commands() and WindowCommand() hold their
 * declarations in function-local statics, so each is built on the first call and the same object
 * is returned afterwards. FindCommand and CommandNamed search that table, and the name lists at
 * the end supply the fixed value sets behind the choice options.
 */
#include "commands/optiontable.h"

#include "graph/layoutdescription.h"
#include "graph/layouts.h"

#include <cstdlib>

namespace {

// The kinds of option, as the table declares them.
OptionDecl flag(const QString &name, const QString &help, const QString &alias = {})
{
    // Value, choices and completion are left default-constructed. This is the only builder that
    // sets an alias, which the window's --version uses for -v.
    OptionDecl o;
    o.name = name;
    o.help = help;
    o.alias = alias;
    return o;
}
OptionDecl valued(const QString &name, const QString &value, const QString &help,
                  Completion completion = Completion::Nothing)
{
    // Completion defaults to Nothing, so a shell is offered nothing for the value unless the
    // caller asks for Files or Choices.
    OptionDecl o;
    o.name = name;
    o.value = value;
    o.help = help;
    o.completion = completion;
    return o;
}
// A value out of a fixed set; `noun` names a value outside it in a refusal.
OptionDecl choice(const QString &name, const QString &value, const QString &help, const QStringList &choices,
                  const QString &noun)
{
    // Built on valued with Completion::Choices, so the same list serves both for completion and as
    // the set of values allowed.
    OptionDecl o = valued(name, value, help, Completion::Choices);
    o.choices = choices;
    o.choiceNoun = noun;
    return o;
}
// A value the command reads itself, with names a shell offers for it.
OptionDecl suggested(const QString &name, const QString &value, const QString &help, const QStringList &names)
{
    // The same as choice, except that the noun is always empty.
    return choice(name, value, help, names, {});
}

// Commands are returned in the order they are pushed below. Commands() keeps that order, and the
// header says help and the manual page list them in it.
std::vector<CommandDecl> declareCommands()
{
    // To add a command: declare it here (its forms, its options, a line or
    // two of notes), give it a runner in commands/commandrunners.cpp (one
    // line) and, for a new first word, a line in cli/commandline.cpp (a
    // test holds each to the table). Its --help, the manual page's synopsis
    // and options and the bash completion follow from this declaration; the
    // reader refuses every option it does not declare. A family of commands
    // ("font info", "font convert") is declared as one command a name.

    // Options several commands take with the same meaning, declared once.
    const OptionDecl start = valued("--start", "N", "the range's first byte in DUMP: decimal, or hexadecimal after 0x");
    // The shell is offered the names LayoutNames() gives, which are the preset names only. A
    // description with parts after a name is still written by hand.
    const OptionDecl layout = suggested("--layout", "L",
                                        "how the bytes hold the pixels, pages by default; a layout or preset, "
                                        "parts may follow (below)",
                                        LayoutNames());
    const OptionDecl invert = flag("--invert", "ink is a 0 bit");
    const OptionDecl format = choice("--format", "F", "the output's format whatever its name; -o - needs it",
                                     OutputFormatNames(), "format");
    const OptionDecl plain = flag("--plain", "a PBM output as digits (P1) instead of bits (P4)");
    const OptionDecl output = valued("-o", "OUT", "the file to write, - for standard output; a device or FIFO is "
                                     "written in place", Completion::Files);
    const OptionDecl cStyle = choice("--c-style", "S", "C output: unsigned char (plain, the default) or uint8_t in "
                                     "program memory (arduino)", CStyleNames(), "C style");
    const OptionDecl cName = valued("--name", "NAME", "C output: the array's name (else made from OUT's name)");
    const OptionDecl perLine = valued("--per-line", "K", "C output: numbers a line, 1 to 1024 (16)");
    const OptionDecl glyph = valued("--glyph", "WxH", "a glyph table of glyphs of W x H pixels, glyph i at N + i x S");
    const OptionDecl perRow = valued("--per-row", "K", "the sheet's glyph cells a row (16; import: from the sheet's width)");
    const OptionDecl stride = valued("--stride", "S", "bytes from one glyph to the next (the glyph's own bytes)");
    const OptionDecl threshold = valued("--threshold", "P", "pixels darker than P percent are ink, 0 to 100 (50)");
    const OptionDecl dither = choice("--dither", "D", "dithering to one bit", DitheringNames(), "dithering");
    const OptionDecl fit = valued("--fit", "WxH", "scale the picture smoothly into W x H, keeping its aspect");
    // These lines are appended to the notes of export, import and convert, the three commands that
    // take --layout.
    const QStringList layoutNotes{
        "A layout is pages, pages-msb, rows, rows-lsb or columns; a preset (st7920,",
        "hd44780, t6963-6, sharp-memory, packed, sh1106); or a description: a base",
        "(pages, columns, rows) and comma-separated parts (lsb, msb,",
        "word=2le|2be|4le|4be, bits=N, pad=0|1|2|4, pre=N, post=N, ram=W, col=K,",
        "fold=2, flipx, flipy, rot=90|180|270, invert)."};

    // Each entry holds, in order: the command's name, a one-line summary, its forms (a form id and
    // its words, with optional words in brackets), its options and its note lines.
    std::vector<CommandDecl> commands;
    // Export has three forms. The "all" form's "-o DIR" is a single word, and the "glyphs" form
    // leaves --width and --height out, since a glyph's size comes from --glyph.
    commands.push_back(
        {"export",
         "write the bytes of a range of a dump as a one-bit picture or a C array",
         {{"picture",
           {"DUMP", "--start", "--width", "--height", "[--layout]", "[--invert]", "[--format]", "[--plain]",
            "[--c-style]", "[--name]", "[--per-line]", "-o"}},
          {"glyphs",
           {"DUMP", "--start", "--glyph", "--count", "[--per-row]", "[--stride]", "[--first-char]", "[--layout]",
            "[--invert]", "[--format]", "[--plain]", "[--c-style]", "[--name]", "[--per-line]", "-o"}},
          {"all", {"DUMP", "--all", "-o DIR", "[--format]"}}},
         {start,
          valued("--width", "W", "the picture's width in pixels, 1 to 4096"),
          valued("--height", "H", "the picture's height in pixels, 1 to 4096"),
          layout, invert, format, plain, output, cStyle, cName, perLine, glyph,
          valued("--count", "C", "the glyphs the table holds"),
          perRow, stride,
          valued("--first-char", "F", "C output: comment each glyph with its character, glyph 0 being F"),
          flag("--all", "every picture of the list beside DUMP, each to DIR/NAME.EXT (png unless --format)")},
         QStringList{"Pictures are one bit a pixel, black ink on white: .png, .bmp, .pbm, .xbm;",
          ".c and .h hold a C array. Bytes past the end of DUMP read as 00.",
          "A glyph table is drawn K cells a row with no gap, or written to C one glyph",
          "a line; a table past the end of DUMP is refused."}
             + layoutNotes});
    // Import has four forms. The c-source form is the only one that lists --array, and its operand
    // word names both .c and .h.
    commands.push_back(
        {"import",
         "write a picture, a glyph sheet or a C array into a dump at an offset",
         {{"picture",
           {"PICTURE", "DUMP", "--start", "[--layout]", "[--invert]", "[--threshold]", "[--dither]", "[--fit]"}},
          {"c-source", {"SOURCE.c|.h", "DUMP", "--start", "[--array]"}},
          {"glyphs",
           {"SHEET", "DUMP", "--start", "--glyph", "[--count]", "[--per-row]", "[--stride]", "[--layout]",
            "[--invert]", "[--threshold]", "[--dither]", "[--fit]"}},
          {"all", {"--all", "DIR", "DUMP"}}},
         {start, layout, invert, threshold, dither, fit,
          valued("--array", "NAME", "C source: the array to take when it holds several"),
          glyph,
          valued("--count", "C", "the glyphs the sheet holds (from its height)"),
          perRow, stride,
          flag("--all", "write back every DIR/NAME.EXT of the list beside DUMP")},
         QStringList{"The picture's size is its own (\"-\" reads standard input); every bit outside",
          "it keeps its value, and the dump grows (with 00) when the range passes its end.",
          "Without --threshold, --dither or --fit only opaque black is ink. A C source's",
          "numbers are written as they are; the dump must have room for them."}
             + layoutNotes});
    // Here --width and --height get their own help, which differs from export's: one side is
    // scaled and the other follows the aspect.
    commands.push_back(
        {"convert",
         "turn any picture into a one-bit picture or a C array, without a dump",
         {{"picture",
           {"PICTURE", "-o", "[--threshold]", "[--dither]", "[--fit]", "[--width]", "[--height]", "[--layout]",
            "[--invert]", "[--format]", "[--plain]", "[--c-style]", "[--name]", "[--per-line]"}}},
         {output, threshold, dither, fit,
          valued("--width", "W", "scale to W pixels wide, the height following the aspect"),
          valued("--height", "H", "scale to H pixels tall, the width following the aspect"),
          layout, invert, format, plain, cStyle, cName, perLine},
         QStringList{"--width and --height are one side each: for a box, --fit WxH keeps the aspect.",
          "Without --threshold, --dither or a size only opaque black is ink."}
             + layoutNotes});
    // List declares no options at all, so the reader refuses any option given with it. Its single
    // form takes the command's own name as its id.
    commands.push_back({"list",
                        "print the pictures named in the list beside a dump (DUMP.quillbit)",
                        {{"list", {"DUMP"}}},
                        {},
                        {"One line a picture, by tabs: name, start, size, layout, glyph table.",
                         "An entry that export --all would refuse is marked with the reason."}});
    // Guess has one form. --length and --glyphs are declared only here.
    commands.push_back(
        {"guess",
         "propose the layouts and widths under which a range looks most like a picture",
         {{"guess", {"DUMP", "--start", "--length", "[--glyphs]"}}},
         {start, valued("--length", "L", "the bytes to look at, from N"),
          flag("--glyphs", "propose glyph tables: glyph size and stride")},
         {"Up to five lines, best first, by tabs: LAYOUT, WIDTH and SCORE (0 for noise,",
          "1 for flat areas); with --glyphs LAYOUT, WxH, STRIDE and SCORE. The range",
          "should start at the picture's first byte."}});

    // Fonts: the source's options on info and convert, the place's on import.
    const QStringList fontFormats{"gfx", "u8g2", "u8x8", "table"};
    // A font's --layout is a choice over the old layouts alone (from AllLayouts), so a preset or a
    // description given there falls outside the set and is refused under the noun "layout".
    QStringList oldLayouts;
    for (const Layout l : AllLayouts)
        oldLayouts << LayoutName(l);
    // These options say where a font sits, and the info, convert and import commands all share
    // them. Import later inserts its own --format among them.
    const std::vector<OptionDecl> fontPlace{
        valued("--at", "N", "the font's offset in the dump (GFX: its structure's)"),
        valued("--array", "NAME", "C source: the array among several"),
        valued("--base", "ADDR", "GFX in a dump: the address the structure's pointers count from"),
        valued("--pointer", "B", "GFX in a dump: bytes a pointer, 2 or 4 (4)"),
        valued("--glyphs", "G", "GFX in a dump: the offset of its glyph records"),
        valued("--bitmaps", "B", "GFX in a dump: the offset of its bitmaps"),
        valued("--first", "F", "GFX in a dump: the first character"),
        valued("--last", "L", "GFX in a dump: the last character"),
        valued("--y-advance", "Y", "GFX in a dump: the line's height"),
        valued("--glyph", "WxH", "a glyph table in a dump: the glyph's size"),
        valued("--count", "C", "a glyph table in a dump: the glyphs it holds"),
        valued("--stride", "S", "a glyph table in a dump: bytes from one glyph to the next"),
        valued("--first-char", "F", "a glyph table in a dump: the character of glyph 0"),
        choice("--layout", "L", "a glyph table in a dump: how its bytes hold the pixels (pages)", oldLayouts, "layout"),
        flag("--invert", "a glyph table in a dump: ink is a 0 bit")};
    // These options govern rendering a scalable or PCF font. Each font command appends them after
    // the place options.
    const std::vector<OptionDecl> fontRender{
        valued("--size", "S", "a TrueType, OpenType or PCF font: render at S pixels (16), or points (9pt)"),
        valued("--dpi", "D", "the dots an inch of a size in points (72)"),
        suggested("--hinting", "H", "none, light or full (font: the font's own, the default)",
                  {"none", "light", "full", "font"}),
        valued("--threshold", "P", "anti-aliased: a pixel is inked from P percent covered, 1 to 100"),
        flag("--monospace", "every glyph the widest advance")};
    // The noun is the option's own name, so a refused value is reported as a bad --format-in.
    const OptionDecl formatIn = choice("--format-in", "F", "the font is in a dump, in this format, at --at",
                                       fontFormats, "--format-in");
    // The form words are kept as one string and split on spaces where they are used. The entries
    // must match the option names in fontPlace and fontRender.
    const QString placeWords = "[--at] [--array] [--base] [--pointer] [--glyphs] [--bitmaps] [--first] [--last] "
                               "[--y-advance] [--glyph] [--count] [--stride] [--first-char] [--layout] [--invert]";
    const QString renderWords = "[--size] [--dpi] [--hinting] [--threshold] [--monospace]";
    const QStringList sourceNotes{
        "SOURCE: a .bdf, .psf, .psf.gz, or a .h/.c holding a GFX or u8g2 font; a",
        "TrueType, OpenType or PCF font (.ttf, .otf, .pcf, .pcf.gz) rendered at --size",
        "(a PCF at its own size when left out); or a dump with --format-in and --at.",
        "GFX in a dump: --base with --at on the GFXfont structure, or --glyphs,",
        "--bitmaps, --first and --last."};

    // --format-in is inserted at index 1, directly after --at, so help lists the two side by side:
    // --at, --format-in, --array, --base and so on.
    std::vector<OptionDecl> infoOptions = fontPlace;
    infoOptions.insert(infoOptions.begin() + 1, formatIn);
    infoOptions.insert(infoOptions.end(), fontRender.begin(), fontRender.end());
    commands.push_back({"font info", "print what a font holds: format, size, glyphs and codes",
                        {{"info", QStringList{"SOURCE", "[--format-in]"} + (placeWords + u' ' + renderWords).split(u' ')}},
                        infoOptions, sourceNotes});

    // Convert takes every info option plus the output options. Its --format is a choice over the
    // font formats, not the picture --format declared above.
    std::vector<OptionDecl> convertOptions = infoOptions;
    for (const OptionDecl &o :
         {output, choice("--format", "F", "C output: the font's format (gfx)", fontFormats, "--format"),
          valued("--range", "R", "the glyphs to take, such as 32-126,0xB0"),
          valued("--chars", "TEXT", "the glyphs to take: those of the characters of TEXT"),
          valued("--name", "NAME", "C output: the font's name (else made from OUT's name)"),
          flag("--psf1", "a .psf output as PSF1 (PSF2 by default)"), cStyle})
        convertOptions.push_back(o);
    commands.push_back(
        {"font convert", "write a font in another format: .bdf, .psf, .psf.gz, a sheet, C source",
         {{"convert", QStringList{"SOURCE", "-o", "[--format]", "[--range]", "[--chars]", "[--name]", "[--psf1]",
                                  "[--c-style]", "[--format-in]"}
                          + (placeWords + u' ' + renderWords).split(u' ')}},
         convertOptions,
         sourceNotes
             + QStringList{"OUT by its extension: .bdf, .psf, .psf.gz, .png/.pbm (a sheet), .h/.c.",
                           "Characters a rendered font lacks are skipped and listed."}});

    // Import puts --format (the format of the font already in the dump) where info has
    // --format-in, again just after --at.
    std::vector<OptionDecl> importOptions = fontPlace;
    importOptions.insert(importOptions.begin() + 1,
                         choice("--format", "F", "the dump's font format at --at", fontFormats, "--format"));
    importOptions.insert(importOptions.end(), fontRender.begin(), fontRender.end());
    // --at and --format are required here, so the bracketed [--at] from placeWords is dropped in
    // the loop rather than listed twice.
    QStringList importWords{"SOURCE", "DUMP", "--at", "--format"};
    for (const QString &w : (placeWords + u' ' + renderWords).split(u' '))
        if (w != QLatin1String("[--at]"))
            importWords << w;
    commands.push_back({"font import", "write a font file's glyphs into the font in a dump, in place",
                        {{"import", importWords}}, importOptions,
                        {"SOURCE is a font file, as for font info. The dump's font bytes change, or",
                         "nothing does."}});
    return commands;
}

} // namespace

// This is the declaration for running with no command word. Its name is empty, it has a single
// form "window", and "--" is declared as a flag, so it takes no value.
const CommandDecl &WindowCommand()
{
    // The function-local static is initialised once, on first use, and that initialisation is
    // thread-safe in C++11 and later.
    static const CommandDecl window{
        {},
        "edit monochrome pictures stored as raw bytes in a binary dump file",
        {{"window", {"[DUMP]"}}},
        {flag("--version", "print the version and exit", "-v"),
         flag("--", "end of options: the next word is the dump file")},
        {"DUMP starts the window with DUMP as the dump file, as if chosen with \"Set\".",
         "Qt's own options, such as -style NAME or -platform NAME, are accepted too."}};
    return window;
}

const std::vector<CommandDecl> &Commands()
{
    // declareCommands runs only on the first call. Every later caller gets a reference to the same
    // vector.
    static const std::vector<CommandDecl> commands = declareCommands();
    return commands;
}

CommandSet ProgramCommands()
{
    // Pairs the nameless window declaration with the command table, in that order.
    return {WindowCommand(), Commands()};
}

FoundCommand FindCommand(const QStringList &words)
{
    // Searches only the named commands. The window declaration is not part of Commands().
    return FindCommandIn(Commands(), words);
}

const CommandDecl &CommandNamed(const QString &name)
{
    // A name with spaces is split into words, so "font info" is searched as ["font", "info"]. The
    // result must be found and carry exactly that name; a match whose name differs also ends in
    // abort.
    const FoundCommand found = FindCommand(name.split(u' '));
    if (!found.decl || found.decl->name != name)
        std::abort(); // a command that runs is declared: a fault of the program
    return *found.decl;
}

const QStringList &OutputFormatNames()
{
    // This list is also the choice set for export's and convert's --format. The header says
    // --format names a written format, so ".h" has no entry here and maps to "c" elsewhere.
    static const QStringList names{"png", "bmp", "pbm", "xbm", "c"};
    return names;
}

QStringList LayoutNames()
{
    // Unlike the other lists, this one is rebuilt on every call, from the presets in the order
    // LayoutPresets() yields them.
    QStringList names;
    for (const LayoutPreset &p : LayoutPresets())
        names << QLatin1String(p.name);
    return names;
}

const QStringList &DitheringNames()
{
    // This is the choice set for --dither, checked under the noun "dithering".
    static const QStringList names{"none", "floyd-steinberg", "atkinson", "bayer4", "bayer8"};
    return names;
}

const QStringList &CStyleNames()
{
    // This is the choice set for --c-style, where "plain" is the default according to its help.
    static const QStringList names{"plain", "arduino"};
    return names;
}
