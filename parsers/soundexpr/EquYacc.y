/* The sound-equation grammar: terms (sound files with rate and mode suffixes), silences with time
   units, repetition with a count, grouping in parentheses and sequencing with "+". Each rule carries
   its production number as the grammar's tables number them (production 0 is bison's $accept).
   "+" groups to the left; a count binds to one term or one parenthesised expression. */

%code requires {
#include "parsers/soundexpr/EquGrammar.h"
}

%define api.pure full
%define api.prefix {equyacc}
%define api.value.type {S_EquElement}
%define api.token.prefix {TK_}
%define parse.error verbose
%param {C_EquYacc* yacc}
%expect 0

%code {
#include "parsers/soundexpr/EquParser.h"

static int equyacclex(S_EquElement* value, C_EquYacc* yacc) { return yacc->Lex(*value); }
static void equyaccerror(C_EquYacc* yacc, const char*) { yacc->SyntaxError(); }

static const std::string kNoText;
static const std::string kUnitSeconds = "1";
static const std::string kUnitMilliseconds = "0";
static const std::string kUnitMinutes = "2";
static const std::string kUnitNumber = "3";

static const std::string& Text(const S_EquElement& element) { return element.text ? *element.text : kNoText; }
#define R (yacc->Receiver())
}

/* 51 is the blank production 1 waits for after a channel number; no lexer rule yields it. */
%token SPACE 51 FILE 52 CHAR 53 CONST 54 CH 55 F 56 FL 57
%token LBRACKET 58 LPAREN 59 RPAREN 60 STAR 61 PLUS 62
%token NO 64 RBRACKET 65 HEX 66 XDOTX 67 XXX 68 SEC 69 MSEC 70 MIN 71

%left PLUS

%%

equation
    : CH NO SPACE expression     { R.SetEntryChannel($2.text ? $2.text->c_str() : nullptr); }   /* 1 */
    | expression                                                                                 /* 2 */
    | error                      { R.SetParseError(); YYABORT; }                                 /* 3 */
    | %empty                     { $$ = S_EquElement{}; }                                        /* 4 */
    ;

expression
    : term                                                                                       /* 5 */
    | CONST STAR term            { if (!R.RepeatGroup(Text($1))) YYABORT; }                      /* 6 */
    | silence F                  { if (!R.ApplyChannelSpec(Text($2).c_str()) || !R.CommitEntry()) YYABORT; }  /* 7 */
    | silence FL                 { if (!R.ApplyChannelSpec(Text($2).c_str()) || !R.CommitEntry()) YYABORT; }  /* 8 */
    | silence                    { if (!R.ApplyChannelSpec(nullptr) || !R.CommitEntry()) YYABORT; }          /* 9 */
    | expression PLUS expression { if (!R.JoinGroups()) YYABORT; }                               /* 10 */
    | CONST STAR LPAREN expression RPAREN { if (!R.RepeatGroup(Text($1))) YYABORT; }             /* 11 */
    | LPAREN expression RPAREN   { $$ = $2; }                                                    /* 12 */
    ;

term
    : FILE                       { if (!R.TermAction(Text($1))) YYABORT; }                       /* 13 */
    | CHAR                       { if (!R.TermAction(Text($1))) YYABORT; }                       /* 14 */
    | CONST                      { if (!R.TermAction(Text($1))) YYABORT; }                       /* 15 */
    ;

silence
    : LBRACKET HEX RBRACKET       { if (!R.AddSilence(Text($2), kUnitNumber)) YYABORT; }         /* 16 */
    | LBRACKET XXX RBRACKET       { if (!R.AddSilence(Text($2), kUnitNumber)) YYABORT; }         /* 17 */
    | LBRACKET XDOTX unit RBRACKET { if (!R.AddSilence(Text($2), Text($3))) YYABORT; }           /* 18 */
    | LBRACKET XXX unit RBRACKET  { if (!R.AddSilence(Text($2), Text($3))) YYABORT; }            /* 19 */
    ;

unit
    : SEC                        { $$.text = &kUnitSeconds; }                                    /* 20 */
    | MSEC                       { $$.text = &kUnitMilliseconds; }                               /* 21 */
    | MIN                        { $$.text = &kUnitMinutes; }                                    /* 22 */
    ;

%%
