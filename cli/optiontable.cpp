/*
 * Declares every command once, each with its usage forms, options and notes, as CommandSpec values
 * that the rest of the command-line code reads. Commands builds the list on first use and keeps it
 * in a function-local static, and WindowCommand does the same for the window's own options.
 * Options shared by several commands are built once as local values and copied into each command's
 * list, so editing one changes it for every command that takes it. FindCommand and IsCommandFamily
 * search that list, and the name lists supply the fixed choices.
 */
#include "cli/optiontable.h"

#include "graph/layouts.h"

namespace {

// The three kinds of option, as the table declares them.
OptionSpec flag(const QString &name, const QString &help, const QString &alias = {})
{
    // No value name, so takesValue() is false and the reader refuses "name=value".
    OptionSpec o;
    o.name = name;
    o.help = help;
    o.alias = alias;
    return o;
}
// A non-empty value name makes the option take a value, either as the next word or after "=".
OptionSpec valued(const QString &name, const QString &value, const QString &help,
                  Completion completion = Completion::Nothing)
{
    OptionSpec o;
    o.name = name;
    o.value = value;
    o.help = help;
    o.completion = completion;
    return o;
}
// A value out of a fixed set; `noun` names a value outside it in a refusal.
OptionSpec choice(const QString &name, const QString &value, const QString &help, const QStringList &choices,
                  const QString &noun)
{
    // Setting the noun makes the reader refuse any value not in `choices`; completion offers those
    // same choices.
    OptionSpec o = valued(name, value, help, Completion::Choices);
    o.choices = choices;
    o.choiceNoun = noun;
    return o;
}

// Commands appear in the vector in the order they are pushed.
std::vector<CommandSpec> declareCommands()
{
    // To add a command: declare it here (its forms, its options, a line or
    // two of notes) and give it a runner in cli/commandrunners.cpp (one
    // line). Its --help, the manual page's synopsis and options and the bash
    // completion follow from this declaration; the reader refuses every
    // option it does not declare. A family of commands ("font info", "font
    // convert") is declared as one command a name.

    // Options several commands take with the same meaning, declared once.
    const OptionSpec start = valued("--start", "N", "the range's first byte in DUMP: decimal, or hexadecimal after 0x");
    // LayoutNames() is evaluated when this runs, so the layout choices are fixed at the first call
    // to Commands().
    const OptionSpec layout = choice("--layout", "L", "how the bytes hold the pixels (pages by default)", LayoutNames(),
                                     "layout");
    const OptionSpec invert = flag("--invert", "ink is a 0 bit");
    const OptionSpec format = choice("--format", "F", "the output's format whatever its name; -o - needs it",
                                     OutputFormatNames(), "format");
    const OptionSpec plain = flag("--plain", "a PBM output as digits (P1) instead of bits (P4)");
    // Declared only as "-o"; form words such as "-o DIR" match it through their first word.
    const OptionSpec output = valued("-o", "OUT", "the file to write, - for standard output; a device or FIFO is "
                                     "written in place", Completion::Files);
    const OptionSpec cStyle = choice("--c-style", "S", "C output: unsigned char (plain, the default) or uint8_t in "
                                     "program memory (arduino)", CStyleNames(), "C style");
    const OptionSpec cName = valued("--name", "NAME", "C output: the array's name (else made from OUT's name)");
    const OptionSpec perLine = valued("--per-line", "K", "C output: numbers a line, 1 to 1024 (16)");
    const OptionSpec glyph = valued("--glyph", "WxH", "a glyph table of glyphs of W x H pixels, glyph i at N + i x S");
    const OptionSpec perRow = valued("--per-row", "K", "the sheet's glyph cells a row (16; import: from the sheet's width)");
    const OptionSpec stride = valued("--stride", "S", "bytes from one glyph to the next (the glyph's own bytes)");
    const OptionSpec threshold = valued("--threshold", "P", "pixels darker than P percent are ink, 0 to 100 (50)");
    const OptionSpec dither = choice("--dither", "D", "dithering to one bit", DitheringNames(), "dithering");
    const OptionSpec fit = valued("--fit", "WxH", "scale the picture smoothly into W x H, keeping its aspect");

    std::vector<CommandSpec> commands;
    // Three forms: a single picture, a glyph table, and every listed picture. --width and --height
    // are declared here for export alone, as picture sizes.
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
         {"Pictures are one bit a pixel, black ink on white: .png, .bmp, .pbm, .xbm;",
          ".c and .h hold a C array. Bytes past the end of DUMP read as 00.",
          "A glyph table is drawn K cells a row with no gap, or written to C one glyph",
          "a line; a table past the end of DUMP is refused."}});
    // The "all" form takes no --start, and here --count and --threshold describe reading a picture
    // rather than writing one.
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
         {"The picture's size is its own (\"-\" reads standard input); every bit outside",
          "it keeps its value, and the dump grows (with 00) when the range passes its end.",
          "Without --threshold, --dither or --fit only opaque black is ink. A C source's",
          "numbers are written as they are; the dump must have room for them."}});
    // One form only. Here --width and --height are scaling targets, unlike export's fixed picture
    // size.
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
         {"--width and --height are one side each: for a box, --fit WxH keeps the aspect.",
          "Without --threshold, --dither or a size only opaque black is ink."}});
    // No options are declared, so the reader refuses anything except -h/--help as an unknown
    // option.
    commands.push_back({"list",
                        "print the pictures named in the list beside a dump (DUMP.quillbit)",
                        {{"list", {"DUMP"}}},
                        {},
                        {"One line a picture, by tabs: name, start, size, layout, glyph table.",
                         "An entry that export --all would refuse is marked with the reason."}});

    // Fonts: the source's options on info and convert, the place's on import.
    const QStringList fontFormats{"gfx", "u8g2", "u8x8", "table"};
    // Choices without a noun: completion suggests these formats, but the reader accepts any value.
    OptionSpec formatIn = valued("--format-in", "F", "the font is in a dump, in this format, at --at", Completion::Choices);
    formatIn.choices = fontFormats;
    const std::vector<OptionSpec> fontSource{
        valued("--at", "N", "the font's offset in the dump (GFX: its structure's)"), formatIn,
        valued("--array", "NAME", "the C array among several"),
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
        valued("--first-char", "F", "a glyph table in a dump: the character of glyph 0"), layout, invert};
    // Also only suggested choices, since no noun is set.
    OptionSpec fontFormat = valued("--format", "F", "the C source's font format (gfx)", Completion::Choices);
    fontFormat.choices = fontFormats;
    // Every word except SOURCE is optional here.
    const QStringList sourceWords{"SOURCE", "[--at]", "[--format-in]", "[--array]", "[--base]", "[--pointer]",
                                  "[--glyphs]", "[--bitmaps]", "[--first]", "[--last]", "[--y-advance]", "[--glyph]",
                                  "[--count]", "[--stride]", "[--first-char]", "[--layout]", "[--invert]"};
    commands.push_back({"font info", "print what a font holds: format, size, glyphs and codes", {{"info", sourceWords}},
                        fontSource, {"SOURCE: a .bdf, .psf, .psf.gz, or a .h/.c holding a GFX or u8g2 font; or a",
                                     "dump with --format-in and --at."}});
    // A copy of the source options, extended with the output's own options.
    std::vector<OptionSpec> convertOptions = fontSource;
    for (const OptionSpec &o : {output, fontFormat, valued("--range", "R", "the glyphs to take, such as 32-126,0xB0"),
                                valued("--name", "NAME", "C output: the font's name (else made from OUT's name)"),
                                flag("--psf1", "a .psf output as PSF1 (PSF2 by default)"), cStyle})
        convertOptions.push_back(o);
    commands.push_back({"font convert", "write a font in another format: .bdf, .psf, .psf.gz, a sheet, C source",
                        {{"convert", QStringList{sourceWords} << "-o" << "[--format]" << "[--range]" << "[--name]"
                                                                << "[--psf1]" << "[--c-style]"}},
                        convertOptions, {"OUT by its extension: .bdf, .psf, .psf.gz, .png/.pbm (a sheet), .h/.c."}});
    // import's --format describes the font in the dump, while convert's --format describes the C
    // source; the same name means different things per command.
    OptionSpec dumpFormat = valued("--format", "F", "the dump's font format at --at", Completion::Choices);
    dumpFormat.choices = fontFormats;
    std::vector<OptionSpec> importOptions = fontSource;
    importOptions.push_back(dumpFormat);
    // For import, --at and --format are required, so sourceWords.mid(1) drops SOURCE and the
    // filter removes their optional forms. The result is SOURCE DUMP --at --format [--array] ...
    // [--invert].
    QStringList importWords{"SOURCE", "DUMP", "--at", "--format"};
    for (const QString &w : sourceWords.mid(1))
        if (w != QLatin1String("[--at]") && w != QLatin1String("[--format-in]"))
            importWords << w;
    commands.push_back({"font import", "write a font file's glyphs into the font in a dump, in place",
                        {{"import", importWords}}, importOptions,
                        {"The dump's font bytes change, or nothing does."}});
    return commands;
}

} // namespace

// Returns the first option, in declaration order, whose name or non-empty alias equals `name`.
const OptionSpec *CommandSpec::option(const QString &name) const
{
    for (const OptionSpec &o : options)
        if (o.name == name || (!o.alias.isEmpty() && o.alias == name))
            return &o;
    return nullptr;
}

const UsageForm *CommandSpec::form(const QString &id) const
{
    for (const UsageForm &f : forms)
        if (f.id == id)
            return &f;
    return nullptr;
}

const CommandSpec &WindowCommand()
{
    // The window has an empty name; "--version" carries the alias "-v", so "-v" finds it through
    // option().
    static const CommandSpec window{
        {},
        "edit monochrome pictures stored as raw bytes in a binary dump file",
        {{"window", {"[DUMP]"}}},
        {flag("--version", "print the version and exit", "-v"),
         flag("--", "end of options: the next word is the dump file")},
        {"DUMP starts the window with DUMP as the dump file, as if chosen with \"Set\".",
         "Qt's own options, such as -style NAME or -platform NAME, are accepted too."}};
    return window;
}

const std::vector<CommandSpec> &Commands()
{
    // Built once on first call, with thread-safe initialisation. Spec pointers from FindCommand
    // stay valid for the rest of the program.
    static const std::vector<CommandSpec> commands = declareCommands();
    return commands;
}

// Longest match over the declared names: ["font", "convert", "x"] finds "font convert" with words
// 2; no matching name leaves spec null and words 0.
FoundCommand FindCommand(const QStringList &words)
{
    FoundCommand found;
    for (const CommandSpec &c : Commands()) {
        const QStringList name = c.name.split(u' ');
        if (name.size() > found.words && words.mid(0, name.size()) == name) {
            found.spec = &c;
            found.words = name.size();
        }
    }
    return found;
}

// True when some name starts with the word plus a space: "font" is true, while "fo" and "export"
// are false.
bool IsCommandFamily(const QString &word)
{
    for (const CommandSpec &c : Commands())
        if (c.name.startsWith(word + u' '))
            return true;
    return false;
}

const QStringList &OutputFormatNames()
{
    // Held in a function-local static, so the returned reference stays valid for the program's
    // life.
    static const QStringList names{"png", "bmp", "pbm", "xbm", "c"};
    return names;
}

// A new list on each call, with one name per entry of AllLayouts, in that order.
QStringList LayoutNames()
{
    QStringList names;
    for (const Layout l : AllLayouts)
        names << LayoutName(l);
    return names;
}

const QStringList &DitheringNames()
{
    static const QStringList names{"none", "floyd-steinberg", "atkinson", "bayer4", "bayer8"};
    return names;
}

const QStringList &CStyleNames()
{
    static const QStringList names{"plain", "arduino"};
    return names;
}
