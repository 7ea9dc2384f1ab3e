/* The C declaration grammar: function declarations, function definitions, other declarations and
   braced enum/struct/union/typedef blocks, over the tokens of QxCPass2.l. Each rule carries its
   production number as the grammar's tables number them. A declarator's value is the element of
   its last identifier, so "unsigned long counter;" declares counter. */

%code requires {
#include "parsers/hdrscan/QxCPass2.h"
}

%define api.pure full
%define api.prefix {qxcpass2}
%define api.value.type {S_QxCElement}
%define api.token.prefix {TK_}
%define parse.error verbose
%param {QxCPass2YaccClass* yacc}
%expect 0

%code {
static int qxcpass2lex(S_QxCElement* value, QxCPass2YaccClass* yacc) { return yacc->Lex(*value); }
static void qxcpass2error(QxCPass2YaccClass* yacc, const char* message) { yacc->SetMessage(message); }
}

%token ID 51
%token ENUM 57 STRUCT 58 UNION 59 TYPEDEF 60 EOL 61 EOF 62
%token SEMICOLON 69 OPENBRANCE 70 CLOSEBRANCE 71 OPENPAREN 72 CLOSEPAREN 73
%token OPENBRACKET 74 CLOSEBRACKET 75 EQU 76 COMMA 77

%%

/* Production 0 accepts a unit followed by the end of input. A text without any declaration (a
   header of directives only, which the preprocessor gives back without blank lines) is accepted
   too, with no symbol. */
text
    : %empty                     { $$ = S_QxCElement{}; }
    | unit                       { $$ = S_QxCElement{}; }
    ;

unit
    : item                       { $$ = S_QxCElement{}; }   /* 1 */
    | unit item                  { $$ = S_QxCElement{}; }   /* 2 */
    ;

item
    : empty lineEnd              { $$ = S_QxCElement{}; }   /* 3 */
    | definition                 { $$ = S_QxCElement{}; }   /* 4 */
    | declaration                { $$ = S_QxCElement{}; }   /* 5 */
    | aggregate                  { $$ = S_QxCElement{}; }   /* 6 */
    ;

empty
    : %empty                     { $$ = S_QxCElement{}; }   /* 7 */
    ;

lineEnd
    : EOF                        { $$ = S_QxCElement{}; }   /* 8 */
    | EOL                        { $$ = S_QxCElement{}; }   /* 9 */
    ;

declaration
    : declarator OPENPAREN CLOSEPAREN SEMICOLON                                      /* 10 */
        { if (!yacc->AddSymbol(kSymbolFunctionDeclaration, $1, {$1.line, $2.line, $3.line}, $4.line)) YYABORT;
          $$ = S_QxCElement{}; }
    | declarator SEMICOLON                                                           /* 11 */
        { if (!yacc->AddSymbol(kSymbolDeclaration, $1, {$1.line}, 0)) YYABORT;
          $$ = S_QxCElement{}; }
    ;

definition
    : declarator OPENPAREN CLOSEPAREN OPENBRANCE CLOSEBRANCE                          /* 12 */
        { if (!yacc->AddSymbol(kSymbolFunctionDefinition, $1, {$1.line, $2.line, $3.line, $4.line, $5.line}, 0))
              YYABORT;
          $$ = S_QxCElement{}; }
    ;

aggregate
    : aggregateKeyword OPENBRANCE CLOSEBRANCE SEMICOLON { $$ = S_QxCElement{}; }   /* 13 */
    ;

declarator
    : ID                                     { $$ = $1; }   /* 14 */
    | declarator ID                          { $$ = $2; }   /* 15 */
    | declarator OPENBRACKET CLOSEBRACKET    { $$ = $1; }   /* 16 */
    | declarator OPENBRACKET ID CLOSEBRACKET { $$ = $1; }   /* 17 */
    | declarator EQU                         { $$ = $1; }   /* 18 */
    | declarator COMMA ID                                   /* 19 */
        { if (!yacc->AddSymbol(kSymbolDeclaration, $1, {$1.line}, 0)) YYABORT;
          $$ = $3; }
    ;

aggregateKeyword
    : ENUM                       { $$ = S_QxCElement{}; }   /* 20 */
    | STRUCT                     { $$ = S_QxCElement{}; }   /* 21 */
    | UNION                      { $$ = S_QxCElement{}; }   /* 22 */
    | TYPEDEF                    { $$ = S_QxCElement{}; }   /* 23 */
    ;

%%
