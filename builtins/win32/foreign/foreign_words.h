// The words of the foreign-call and structure built-ins: type names, calling conventions, the
// none word. Kept free of Win32 headers so tools outside wisp.exe (names.tsv) can list them.
#pragma once

// X(role, spelling, code, size): the foreign type table, matched case-insensitively.
#define WISP_FOREIGN_TYPES(X)                      \
    X(ftype_ubyte, "ubyte", 1, 4)                  \
    X(ftype_ubyte_byte, "byte", 1, 4)              \
    X(ftype_ubyte_boolean, "boolean", 1, 4)        \
    X(ftype_short, "short", 2, 4)                  \
    X(ftype_ushort, "ushort", 3, 4)                \
    X(ftype_ushort_word, "word", 3, 4)             \
    X(ftype_int, "int", 4, 4)                      \
    X(ftype_int_long, "long", 4, 4)                \
    X(ftype_int_bool, "bool", 4, 4)                \
    X(ftype_uint, "uint", 5, 4)                    \
    X(ftype_uint_ulong, "ulong", 5, 4)             \
    X(ftype_uint_dword, "dword", 5, 4)             \
    X(ftype_astr, "str", 6, 4)                     \
    X(ftype_wstr, "wstr", 7, 4)                    \
    X(ftype_handle, "handle", 8, 4)                \
    X(ftype_handle_hwnd, "hwnd", 8, 4)             \
    X(ftype_handle_hinstance, "hinstance", 8, 4)   \
    X(ftype_float, "float", 9, 4)                  \
    X(ftype_double, "double", 10, 8)               \
    X(ftype_ptr, "ptr", 11, 4)                     \
    X(ftype_ptr_lparam, "lparam", 11, 4)           \
    X(ftype_ptr_wparam, "wparam", 11, 4)           \
    X(ftype_ptr_lresult, "lresult", 11, 4)         \
    X(ftype_ptr_int_ptr, "int_ptr", 12, 4)         \
    X(ftype_ptr_long_ptr, "long_ptr", 12, 4)       \
    X(ftype_ptr_uint_ptr, "uint_ptr", 12, 4)       \
    X(ftype_ptr_ulong_ptr, "ulong_ptr", 12, 4)     \
    X(ftype_int64, "int64", 13, 8)                 \
    X(ftype_int64_uint64, "uint64", 14, 8)         \
    X(ftype_idispatch, "idispatch", 15, 4)

#define WISP_FOREIGN_NONE_WORD "none"
#define WISP_FOREIGN_CONV_SEPARATOR ":"
// X(role, spelling, callerCleans)
#define WISP_FOREIGN_CONVENTIONS(X)           \
    X(ftype_conv_caller, "cdecl", 1)          \
    X(ftype_conv_callee, "stdcall", 0)        \
    X(ftype_conv_callee_winapi, "winapi", 0)

// Structure element flags.
#define WISP_STYPE_ANSI 0x01
// Decides how a stored integer is widened on reading: with the flag, zero bits fill the upper
// part; without it, the sign is copied. Two bytes FF FF read as 65535 through ushort and as -1
// through short. Writing ignores it, since the low bytes are the same either way.
#define WISP_STYPE_UNSIGNED 0x02
// No row of the type table carries this bit. The definition parser adds it when a char, wchar or
// byte type has a count, even a count of 1, so that char[1] is handled as a text and plain char as
// a single unit. An int[4] does not get it: without an index only its first element is read or
// written.
#define WISP_STYPE_ARRAY 0x04
// The element size then selects the format: 4 bytes for float, 8 for double.
#define WISP_STYPE_FLOAT 0x08
// With a count the element is read as a binary value; without one it falls through to the integer
// path, which is why the byte rows carry the unsigned flag as well.
#define WISP_STYPE_BYTE 0x10
// Texts of two-byte units, copied without conversion, while texts with the ANSI flag go through
// the CP_ACP code page on writing.
#define WISP_STYPE_WIDE 0x20
// Read as a handle instead of an integer. The access code copies exactly 4 bytes for it whatever
// the size column says, so the column has to stay 4 in these rows.
#define WISP_STYPE_POINTER 0x40
// Marks a directive, not an element. Its row has size 0, so the parser has to handle it before the
// alignment step, which divides by the smaller of packing and type size.
#define WISP_STYPE_PACK 0x80

// X(role, spelling, size, flags): the structure type table (names in lower case, matched folded).
#define WISP_STRUCT_TYPES(X)                                                  \
    X(stype_char, "char", 1, WISP_STYPE_ANSI)                                 \
    X(stype_wchar, "wchar", 2, WISP_STYPE_WIDE)                               \
    X(stype_byte, "byte", 1, WISP_STYPE_BYTE | WISP_STYPE_UNSIGNED)           \
    X(stype_byte_boolean, "boolean", 1, WISP_STYPE_BYTE | WISP_STYPE_UNSIGNED) \
    X(stype_short, "short", 2, 0)                                             \
    X(stype_ushort, "ushort", 2, WISP_STYPE_UNSIGNED)                         \
    X(stype_ushort_word, "word", 2, WISP_STYPE_UNSIGNED)                      \
    X(stype_int, "int", 4, 0)                                                 \
    X(stype_int_long, "long", 4, 0)                                           \
    X(stype_int_bool, "bool", 4, 0)                                           \
    X(stype_uint, "uint", 4, WISP_STYPE_UNSIGNED)                             \
    X(stype_uint_ulong, "ulong", 4, WISP_STYPE_UNSIGNED)                      \
    X(stype_uint_dword, "dword", 4, WISP_STYPE_UNSIGNED)                      \
    X(stype_int64, "int64", 8, 0)                                             \
    X(stype_int64_uint64, "uint64", 8, WISP_STYPE_UNSIGNED)                   \
    X(stype_float, "float", 4, WISP_STYPE_FLOAT)                              \
    X(stype_double, "double", 8, WISP_STYPE_FLOAT)                            \
    X(stype_ptr, "ptr", 4, WISP_STYPE_POINTER)                                \
    X(stype_ptr_handle, "handle", 4, WISP_STYPE_POINTER)                      \
    X(stype_ptr_hwnd, "hwnd", 4, WISP_STYPE_POINTER)                          \
    X(stype_ptr_lparam, "lparam", 4, WISP_STYPE_POINTER)                      \
    X(stype_ptr_wparam, "wparam", 4, WISP_STYPE_POINTER)                      \
    X(stype_ptr_int_ptr, "int_ptr", 4, WISP_STYPE_POINTER)                    \
    X(stype_ptr_uint_ptr, "uint_ptr", 4, WISP_STYPE_POINTER)                  \
    X(stype_ptr_long_ptr, "long_ptr", 4, WISP_STYPE_POINTER)                  \
    X(stype_ptr_ulong_ptr, "ulong_ptr", 4, WISP_STYPE_POINTER)                \
    X(stype_ptr_dword_ptr, "dword_ptr", 4, WISP_STYPE_POINTER)                \
    X(stype_ptr_lresult, "lresult", 4, WISP_STYPE_POINTER)                    \
    X(stype_ptr_hinstance, "hinstance", 4, WISP_STYPE_POINTER)                \
    X(stype_pack, "align", 0, WISP_STYPE_PACK)
