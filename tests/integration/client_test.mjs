// Talks to parlino-mcp through the official MCP TypeScript SDK client, the way
// an assistant's host does: handshake, tool list, one call of each tool. The
// SDK checks every answer against its own schemas, so a malformed message
// fails here even where our own tests would not notice.
//
//   node client_test.mjs PARLINO_MCP MAKE_SAMPLE_LIBRARY FIXTURES_DIR
//
// Exits 0 when every check passes, 77 when the SDK is not installed (the test
// is then reported as skipped), and 1 on any failure.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIPPED = 77;
const here = path.dirname(fileURLToPath(import.meta.url));

if (!fs.existsSync(path.join(here, 'node_modules/@modelcontextprotocol/sdk/package.json'))) {
  console.log('SKIPPED: the MCP SDK is not installed; run `npm ci` in tests/integration ' +
              '(scripts/deps does this when node and npm are present).');
  process.exit(SKIPPED);
}
const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');

const [server, makeLibrary, fixtures] = process.argv.slice(2);
if (!server || !makeLibrary || !fixtures) {
  console.error('usage: node client_test.mjs PARLINO_MCP MAKE_SAMPLE_LIBRARY FIXTURES_DIR');
  process.exit(1);
}

const dot = ' \u00B7 ';
const flight = `[2025-01-31T14:05:09Z${dot}Mail${dot}id 8C1F]\nBook the flight for Monday.`;
const release =
    `[2025-02-01T08:53:20Z${dot}Slack${dot}id D1E5]\nDeployment of the Friday release went fine.`;
const rawOnly = `[2025-02-01T14:26:40Z${dot}Notes${dot}id EMP7]\nraw only transcript about deploys`;
const cafe =
    `[2020-09-13T12:26:40Z${dot}Notes${dot}id OLD1]\nImported note about the caf\u00E9 on Rue Cler.`;

async function connect(dataDirectory) {
  const transport = new StdioClientTransport({
    command: server,
    env: { PARLINO_DATA_DIR: dataDirectory },
    stderr: 'pipe',
  });
  let log = '';
  transport.stderr.on('data', (chunk) => { log += chunk; });
  const client = new Client({ name: 'parlino-client-test', version: '1.0.0' });
  await client.connect(transport);
  return { client, log: () => log };
}

// A tool result as the SDK hands it over: exactly one text element.
async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content.length, 1, `${name}: one content element`);
  assert.equal(result.content[0].type, 'text', `${name}: text content`);
  return { text: result.content[0].text, isError: result.isError };
}

async function checkLibrary(dataDirectory) {
  const { client, log } = await connect(dataDirectory);

  const info = client.getServerVersion();
  assert.equal(info.name, 'parlino');
  assert.equal(info.title, 'Parlino dictations');
  assert.equal(info.version, '0.1.0');
  assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
  assert.match(client.getInstructions(), /^Read-only access to the user's Parlino dictations/);
  await client.ping();

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name),
                   ['search_dictations', 'recent_dictations', 'get_dictation', 'list_dictionary']);
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, 'object', `${tool.name}: input schema`);
    assert.equal(tool.annotations?.readOnlyHint, true, `${tool.name}: read-only`);
  }

  const expectations = [
    ['search_dictations', { query: 'deploy' }, `${rawOnly}\n\n${release}`, false],
    ['search_dictations', { query: ' \n' }, '`query` is required.', true],
    ['recent_dictations', { limit: 2 }, `${rawOnly}\n\n${cafe}`, false],
    ['recent_dictations', { days: 1 }, 'No dictations found.', false],
    ['get_dictation', { id: '8C1F' },
     `${flight}\n\nRaw transcript:\num book the the flight for monday`, false],
    ['get_dictation', { id: 'nope' }, 'No dictation with id nope.', false],
    ['list_dictionary', {},
     'apple \u2192 \nBanana \u2192 banana split\ncherry\ngonna \u2192 going to\nKubernetes', false],
    ['delete_dictation', { id: '8C1F' }, 'Unknown tool delete_dictation.', true],
  ];
  for (const [name, args, text, isError] of expectations) {
    const result = await call(client, name, args);
    assert.equal(result.text, text, `${name} ${JSON.stringify(args)}`);
    assert.equal(result.isError, isError, `${name} ${JSON.stringify(args)}: isError`);
  }

  await client.close();
  assert.equal(log(), `parlino-mcp: ready (library: ${dataDirectory}/library.sqlite)\n`);
}

async function checkMissingLibrary(dataDirectory) {
  const { client } = await connect(dataDirectory);
  const result = await call(client, 'list_dictionary');
  assert.deepEqual(result, {
    text: `Could not open the Parlino library at ${dataDirectory}/library.sqlite.`,
    isError: true,
  });
  await client.close();
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'parlino-client-test-'));
const timer = setTimeout(() => {
  console.error('FAILED: no end within 30 seconds');
  process.exit(1);
}, 30000);
try {
  const library = path.join(work, 'library');
  fs.mkdirSync(library);
  execFileSync(makeLibrary, [path.join(library, 'library.sqlite'),
                             path.join(fixtures, 'schema.sql'),
                             path.join(fixtures, 'dictations.sql')]);
  await checkLibrary(library);
  await checkMissingLibrary(path.join(work, 'empty'));
  console.log('The MCP SDK client completed the handshake, listed the four tools and called each.');
} catch (error) {
  console.error('FAILED:', error);
  process.exitCode = 1;
} finally {
  clearTimeout(timer);
  fs.rmSync(work, { recursive: true, force: true });
}
