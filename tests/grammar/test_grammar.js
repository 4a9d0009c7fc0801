// Tokenizes sample.wsp with the generated grammar (vscode-textmate on vscode-oniguruma) and
// checks the scopes of each kind of word; ends with "N passed, N failed".
'use strict';
const fs = require('fs');
const path = require('path');

const here = __dirname;
// The packages' folder: tools/setup installs them under /opt/wisp-deps/grammar-test (tools/test
// passes it), or an `npm ci` here.
const modules = process.env.WISP_GRAMMAR_MODULES || path.join(here, 'node_modules');
const vsctm = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));
const grammarPath = path.join(here, '..', '..', 'editors', 'vscode', 'syntaxes', 'wisp.tmLanguage.json');

// [line (1-based), text, scope the token's scopes must include]
const CASES = [
  [1, '#include', 'keyword.control.directive.wisp'],
  [1, 'lib.wsp', 'string.quoted.double.wisp'],
  [3, 'Print', 'comment.block.wisp'],
  [5, '; a line comment', 'comment.line.semicolon.wisp'],
  [6, 'Option', 'support.function.builtin.wisp'],
  [6, 'MustDeclare', 'support.constant.option.wisp'],
  [6, '1', 'constant.numeric.wisp'],
  [7, 'Global', 'storage.type.wisp'],
  [7, '$count', 'variable.other.wisp'],
  [7, '0x1F', 'constant.numeric.hex.wisp'],
  [7, '2.5e3', 'constant.numeric.wisp'],
  [7, "''", 'constant.character.escape.wisp'],
  [8, 'Function', 'storage.type.wisp'],
  [8, 'Greet', 'entity.name.function.wisp'],
  [9, 'If', 'keyword.control.wisp'],
  [9, 'And', 'keyword.operator.logical.wisp'],
  [9, 'Not', 'keyword.operator.logical.wisp'],
  [9, '@Error', 'support.constant.macro.wisp'],
  [9, '<>', 'keyword.operator.wisp'],
  [9, '@CRLF', 'support.constant.macro.wisp'],
  [10, 'Default', 'constant.language.wisp'],
  [11, 'EndFunction', 'storage.type.wisp'],
  [12, '@NoSuchMacro', 'invalid.illegal.unknown-macro.wisp'],
  [13, '+=', 'keyword.operator.wisp'],
  [13, 'Len', 'support.function.builtin.wisp'],
  [13, 'Option', 'string.quoted.double.wisp'],  // a built-in's name in a text is text
  [13, '_', 'punctuation.separator.continuation.wisp'],
];

async function main() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma', 'release', 'onig.wasm')).buffer;
  await oniguruma.loadWASM(wasm);
  const registry = new vsctm.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }),
    loadGrammar: async (scope) =>
      scope === 'source.wisp' ? vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath) : null,
  });
  const grammar = await registry.loadGrammar('source.wisp');
  const lines = fs.readFileSync(path.join(here, 'sample.wsp'), 'utf8').split('\n');
  const tokens = [];  // per line: [{text, scopes}]
  let stack = vsctm.INITIAL;
  for (const line of lines) {
    const result = grammar.tokenizeLine(line, stack);
    tokens.push(result.tokens.map((t) => ({ text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes })));
    stack = result.ruleStack;
  }
  let passed = 0;
  const failures = [];
  for (const [line, text, scope] of CASES) {
    const onLine = tokens[line - 1] || [];
    const token = onLine.find((t) => t.text.trim() === text) ||
                  onLine.find((t) => t.text.includes(text));
    if (token && token.scopes.includes(scope)) { passed++; continue; }
    failures.push(`FAIL line ${line} ${JSON.stringify(text)}: want ${scope}, got ` +
                  (token ? token.scopes.join(' ') : 'no such token') + '\n    tokens: ' +
                  onLine.map((t) => JSON.stringify(t.text)).join(' '));
  }
  // A word that is no option inside a text stays a plain text.
  const plain = grammar.tokenizeLine('$x = "MustDeclareNot"', vsctm.INITIAL).tokens;
  if (plain.some((t) => t.scopes.includes('support.constant.option.wisp'))) failures.push('FAIL option scope on a longer text');
  else passed++;
  for (const f of failures) console.log(f);
  console.log(`${passed} passed, ${failures.length} failed`);
  process.exitCode = failures.length ? 1 : 0;
}

main().catch((e) => { console.log(`FAIL ${e.stack || e}`); console.log('0 passed, 1 failed'); process.exitCode = 1; });
