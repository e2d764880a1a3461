// Parses TOML documents with a real TOML parser, for the C++ tests that check
// the TOML the program writes and the TOML examples in the documentation.
//
//   node toml_to_json.mjs < documents.json
//
// Reads a JSON array of TOML texts and writes a JSON array with, for each,
// {"value": the parsed document} or {"error": the parser's message}. Exits 77
// when the parser is not installed (run `npm ci` here; scripts/deps does).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
if (!fs.existsSync(path.join(here, 'node_modules/smol-toml/package.json'))) {
  console.log('SKIPPED: smol-toml is not installed; run `npm ci` in tests/integration.');
  process.exit(77);
}
const { parse } = await import('smol-toml');

const documents = JSON.parse(fs.readFileSync(0, 'utf8'));
const results = documents.map((text) => {
  try {
    return { value: parse(text) };
  } catch (error) {
    return { error: String(error.message ?? error) };
  }
});
process.stdout.write(JSON.stringify(results) + '\n');
