#include "tokenizer/keywords.h"

namespace lintora {

// Eight keywords a row; each keyword is its main spelling and its second one.
const char* const tokens[kTokenEntries + 1] = {
    "end", "", "for", "", "reset", "", "set", "", "cls", "", "cmd", "", "random", "", "next", "",  // 0x80
    "data", "", "input", "", "dim", "", "read", "", "let", "", "goto", "", "run", "", "if", "",    // 0x88
    "restore", "", "gosub", "", "return", "", "rem", "", "stop", "", "else", "",                   // 0x90
        "tron", "copy", "troff", "color",                                                          //   0x96-0x97
    "defstr", "verify", "defint", "", "defsng", "", "defdbl", "",                                  // 0x98
        "line", "crun", "edit", "mode", "error", "sound", "resume", "",                            //   0x9C-0x9F
    "out", "", "on", "", "open", "", "field", "", "get", "", "put", "", "close", "", "load", "",   // 0xA0
    "merge", "", "name", "", "kill", "", "lset", "", "rset", "", "save", "", "system", "",         // 0xA8
        "lprint", "",                                                                              //   0xAF
    "def", "", "poke", "", "print", "", "cont", "", "list", "", "llist", "", "delete", "",         // 0xB0
        "auto", "",                                                                                //   0xB7
    "clear", "", "cload", "", "csave", "", "new", "", "tab(", "", "to", "", "fn", "",              // 0xB8
        "using", "",                                                                               //   0xBF
    "varptr", "", "usr", "", "erl", "", "err", "", "string$", "", "instr", "",                     // 0xC0
        "check", "point", "time$", "",                                                             //   0xC6-0xC7
    "mem", "", "inkey$", "", "then", "", "not", "", "step", "", "+", "", "-", "", "*", "",         // 0xC8
    "/", "", "[", "^", "and", "", "or", "", ">", "", "=", "", "<", "", "sgn", "",                  // 0xD0
    "int", "", "abs", "", "fre", "", "inp", "", "pos", "", "sqr", "", "rnd", "", "log", "",        // 0xD8
    "exp", "", "cos", "", "sin", "", "tan", "", "atn", "", "peek", "", "cvi", "", "cvs", "",       // 0xE0
    "cvd", "", "eof", "", "loc", "", "lof", "", "mki$", "", "mks$", "", "mkd$", "", "cint", "",    // 0xE8
    "csng", "", "cdbl", "", "fix", "", "len", "", "str$", "", "val", "", "asc", "", "chr$", "",    // 0xF0
    "left$", "", "right$", "", "mid$", "", "'", "", "", "", "", "", "", "", "", "",                // 0xF8
    "colour", "", "fcolou", "", "keypad", "", "joy", "", "plot", "", "fgr", "", "lgr", "",         // 0x100
        "fcls", "",                                                                                //   0x107
    "play", "", "circle", "", "scale", "", "shape", "", "nshape", "", "xshape", "", "paint", "",   // 0x108
        "cpoint", "",                                                                              //   0x10F
    "nplot", "", "sound", "", "char", "", "renum", "", "swap", "", "fkey", "", "call", "",         // 0x110
        "verify", "",                                                                              //   0x117
    "bgrd", "", "nbgrd", "",                                                                       // 0x118
    nullptr,
};

}  // namespace lintora
