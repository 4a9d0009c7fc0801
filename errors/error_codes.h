// The numbered errors: fatal run-time errors, tokenizer errors and load errors, with their messages.
#pragma once

#include <cstdint>

namespace wisp {

// X(code, name, message). The number is what users look an error up by.
#define WISP_ERRORS(X)                                                                              \
    X(103, ERR_FOREIGN_CALL_SETUP, "The foreign function call could not be set up.")               \
    X(105, ERR_FUNCTION_HEADER, "Malformed function header or parameter list.")                     \
    X(107, ERR_EXPRESSION_SYNTAX, "Syntax error in expression.")                                    \
    X(108, ERR_EXPRESSION_SYNTAX_2, "Syntax error in expression: unexpected token.")                \
    X(109, ERR_UNMATCHED_CLOSE_PAREN, "Closing parenthesis without a matching opening one.")        \
    X(110, ERR_INVALID_EXPRESSION, "Invalid expression.")                                           \
    X(111, ERR_ARGUMENT_LIST, "Argument list not closed, or a bad separator in it.")                \
    X(112, ERR_ARGUMENT_COUNT, "Wrong number of arguments in the function call.")                   \
    X(113, ERR_RESIZE_NOT_ARRAY, "Array resize applied to a variable that is not an array.")        \
    X(114, ERR_UNEXPECTED_TEXT, "Unexpected text after the end of the statement.")                  \
    X(115, ERR_IF_NOT_CLOSED, "Conditional block not closed: missing ENDIF.")                       \
    X(116, ERR_ELSE_OUTSIDE_IF, "ELSE or ELSEIF outside a conditional block.")                      \
    X(117, ERR_ENDIF_UNMATCHED, "ENDIF without a matching open conditional block.")                 \
    X(118, ERR_ELSE_TWICE, "A second ELSE, or ELSEIF after ELSE, in one conditional block.")        \
    X(119, ERR_WHILE_NOT_CLOSED, "WHILE loop not closed: missing ENDWHILE.")                        \
    X(120, ERR_ENDWHILE_UNMATCHED, "ENDWHILE without a matching WHILE.")                            \
    X(121, ERR_UNDECLARED_VARIABLE, "Variable used without being declared.")                        \
    X(122, ERR_SUBSCRIPT_RANGE, "Array subscript out of range, or wrong number of subscripts.")     \
    X(123, ERR_INVALID_SUBSCRIPT, "Invalid array subscript or dimension.")                          \
    X(124, ERR_NOT_AN_ARRAY, "Subscript used on a value that is not an array.")                     \
    X(125, ERR_TOO_MANY_DIMENSIONS, "Too many array dimensions (at most 64).")                      \
    X(126, ERR_INITIALISER_SHAPE, "Array initialiser does not match the array's shape.")            \
    X(127, ERR_DECLARATION_SYNTAX, "Declaration syntax: variable name or separator expected.")      \
    X(128, ERR_ASSIGNMENT_EXPECTED, "Assignment operator expected.")                                \
    X(129, ERR_KEYWORD_CANNOT_START, "This keyword cannot start a statement here.")                 \
    X(130, ERR_ARRAY_TOO_LARGE, "Array too large (at most 16,777,216 elements).")                   \
    X(131, ERR_FUNCTION_NESTING, "Function definition inside a function, or unmatched ENDFUNCTION.") \
    X(132, ERR_FUNCTION_DEFINED_TWICE, "Function defined twice.")                                   \
    X(133, ERR_UNKNOWN_FUNCTION, "Call of an unknown function.")                                    \
    X(134, ERR_UNKNOWN_MACRO, "Unknown built-in value.")                                            \
    X(137, ERR_PRIVILEGE, "The privileges needed to end the process could not be obtained.")        \
    X(145, ERR_PARAMETER_DECLARATION, "Bad parameter declaration: variable expected.")              \
    X(146, ERR_DO_NOT_CLOSED, "DO loop not closed: missing UNTIL.")                                 \
    X(147, ERR_UNTIL_UNMATCHED, "UNTIL without a matching DO.")                                     \
    X(148, ERR_FOR_SYNTAX, "FOR loop header syntax: variable, '=' and TO or IN expected.")          \
    X(149, ERR_NEXT_UNMATCHED, "NEXT without a matching FOR.")                                      \
    X(150, ERR_LOOP_JUMP_OUTSIDE, "BREAK or CONTINUE outside a loop, or for more levels than are open.") \
    X(151, ERR_FOR_NOT_CLOSED, "FOR loop not closed: missing NEXT.")                                \
    X(152, ERR_CASE_OUTSIDE, "CASE outside a SELECT or SWITCH block.")                              \
    X(153, ERR_ENDSELECT_UNMATCHED, "ENDSELECT without a matching SELECT.")                         \
    X(154, ERR_NESTING_TOO_DEEP, "Recursion or nesting too deep.")                                  \
    X(155, ERR_STATIC_EXISTS, "STATIC declaration of a name that already exists in this scope.")    \
    X(156, ERR_NAME_IS_STATIC, "The name is already bound to static storage.")                      \
    X(157, ERR_ENUM_SYNTAX, "Enumeration syntax: name or integer step expected.")                   \
    X(159, ERR_KEYWORD_AFTER_THEN, "This keyword cannot follow a single-line IF.")                  \
    X(160, ERR_SELECT_NOT_CLOSED, "SELECT or SWITCH block not closed, or without any CASE.")        \
    X(161, ERR_MISSING_THEN, "IF without THEN.")                                                    \
    X(163, ERR_ASSIGN_TO_CONSTANT, "Assignment to a constant.")                                     \
    X(164, ERR_REDECLARED_AS_CONSTANT, "An existing variable cannot be declared again as a constant.") \
    X(165, ERR_WITH_NEEDS_OBJECT, "WITH needs an object variable.")                                 \
    X(167, ERR_MEMBER_OUTSIDE_WITH, "Member statement outside a WITH block.")                       \
    X(168, ERR_WITH_NESTED, "WITH block inside a WITH block.")                                      \
    X(169, ERR_NOT_AN_OBJECT, "Member access on a value that is not an object.")                    \
    X(170, ERR_MEMBER_FAILED, "The object member operation failed.")                                \
    X(171, ERR_PARAMETER_TWICE, "Parameter name used twice in one list.")                           \
    X(172, ERR_RESIZE_INITIALISER, "An array resize cannot have an initialiser.")                   \
    X(174, ERR_CONSTANT_REDECLARED, "Constant declared again.")                                     \
    X(175, ERR_PARAMETER_REDECLARED, "Parameter declared again.")                                   \
    X(176, ERR_CONSTANT_BY_REFERENCE, "A constant cannot be passed to a BYREF parameter.")          \
    X(177, ERR_SELF_REFERENCE, "Variable used in its own initialiser.")                             \
    X(179, ERR_ENDSWITCH_UNMATCHED, "ENDSWITCH without a matching SWITCH.")                         \
    X(180, ERR_SWITCH_NOT_CLOSED, "SWITCH block not closed: missing ENDSWITCH.")                    \
    X(181, ERR_FALLTHROUGH_OUTSIDE, "FALLTHROUGH outside a SELECT or SWITCH block.")                \
    X(185, ERR_EXIT_CODE_RESERVED, "Exit code in the range reserved for errors.")                   \
    X(5000, ERR_ILLEGAL_TEXT, "Illegal character, malformed literal or unrecognised statement.")    \
    X(5002, ERR_UNTERMINATED_STRING, "Unterminated string.")                                        \
    X(5003, ERR_MISSING_NAME, "Name expected after '$', '@' or '.'.")                               \
    X(5004, ERR_MISPLACED_NAME, "Keyword or name in a position where it cannot stand.")             \
    X(5005, ERR_NOT_AVAILABLE, "This function is not available yet.")                               \
    X(5006, ERR_NOT_IN_THIS_BUILD, "This function is not available in this build.")                 \
    X(6001, ERR_LOAD_INCLUDE_DEPTH, "Includes nested too deeply (at most 47 files).")               \
    X(6002, ERR_LOAD_CANNOT_OPEN, "Cannot open or read the file.")                                  \
    X(6003, ERR_LOAD_UNBALANCED_QUOTES, "Unbalanced quotes.")                                       \
    X(6004, ERR_LOAD_BAD_INCLUDE, "Malformed include directive.")                                   \
    X(6005, ERR_LOAD_COMMENT_BLOCK, "Comment block not closed.")                                    \
    X(6006, ERR_LOAD_NO_SCRIPT, "No script to run: give the path of a script file.")                \
    X(6007, ERR_LOAD_TOO_LARGE, "Script too large: more than 8,192 files, 2,097,152 lines or 64 MiB loaded.") \
    X(6008, ERR_LOAD_MISPLACED_SWITCH, "Unknown or repeated switch where the script's path belongs.") \
    X(7000, ERR_OUT_OF_MEMORY, "Out of memory: the script was ended.")

// Gives each numbered error a name, so that code such as read_variable can raise it without
// writing the number. The enumerators are made from the rows of WISP_ERRORS, which keeps number,
// name and message together in one place. Every value is written out, so gaps are harmless and
// rows can be added or moved without renumbering the others. Two rows with the same name do not
// compile, but two with the same number do, so a new number has to be checked against the list by
// hand. The int32_t base lets a value pass to error_message() without a cast.
enum RuntimeErrorCode : int32_t {
// Uses two of a row's three fields and drops the message, which has no place in an enumerator. The
// row for 121 becomes "ERR_UNDECLARED_VARIABLE = 121," and the comma left after the last row is
// legal in an enum. The parameters must stand in the order of the rows: with the first two
// swapped, the first row would read "103 = ERR_FOREIGN_CALL_SETUP" and not compile. A field added
// to the rows must be added here too, since a macro call with the wrong number of arguments is an
// error. The #undef below keeps this helper out of the files that include the header.
#define WISP_ERROR_ENUM(code, name, message) name = code,
    // Passes the macro by name: with no parenthesis after it, it is expanded not here but once per
    // row, from ERR_FOREIGN_CALL_SETUP = 103 to ERR_OUT_OF_MEMORY = 7000. Every row but the last
    // must end in a backslash, so a row added at the end needs one put on the row before it. A //
    // comment between rows would swallow the rows after it, because lines are joined before
    // comments are removed. Commas inside a message, as in the row for 111, do not split it, since
    // a string literal is one token. Limits quoted in messages, such as 64 dimensions, are plain
    // text to be kept in step by hand.
    WISP_ERRORS(WISP_ERROR_ENUM)
#undef WISP_ERROR_ENUM
};

// The message of an error number; a generic text for unknown numbers.
const char* error_message(int32_t code);

// Captions of error boxes.
constexpr const char* kErrorCaption = "Wisp Error";      // string 102
// The numbers beside the captions are not error codes: neither 102 nor 5001 has a row in
// WISP_ERRORS. constexpr makes the pointer itself constant and so gives it internal linkage, which
// lets many source files include this definition without a clash at link time. Each of them has
// its own pointer, and the literals may lie at different addresses, so compare captions by text
// and not by pointer. Like the result of error_message(), this is a narrow string, so an interface
// that takes wide text needs it converted first. It is fixed at compile time, so static
// initialisers in other files can rely on it.
constexpr const char* kMissingScriptCaption = "Wisp";     // string 5001

}  // namespace wisp
