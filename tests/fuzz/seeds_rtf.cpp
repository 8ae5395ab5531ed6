/*
 * Writes RTF documents around an info group, with escapes, user properties and a large table ahead
 * of it.
 */
#include "seeds.h"

static SeedSet rtfSeeds("rtf", [] {
    using namespace fixtures;
    const std::string info =
        "{\\info{\\title Caf\\u233\\'e9}{\\author A\\'e9}{\\operator O}{\\creatim\\yr2023\\mo7\\dy1"
        "\\hr9\\min30}\\nofpages3\\edmins5{\\*\\company C}}";
    return Seeds{
        {"info", bytesOf("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 T;}}" + info + "\\pard x\\par}")},
        {"userprops", bytesOf("{\\rtf1{\\info{\\title T}}{\\*\\userprops{\\propname P}\\proptype30{\\staticval V}}}")},
        {"unicode", bytesOf("{\\rtf1\\uc2{\\info{\\title \\u-10179 ??\\u-8704 ??{\\uc0\\u233}}}}")},
        {"info_behind_large_table", bytesOf("{\\rtf1\\ansi{\\stylesheet" + std::string(30000, 's') + "}" + info + "}")},
    };
});
