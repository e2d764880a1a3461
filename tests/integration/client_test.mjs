// Talks to parlino-mcp through the official MCP TypeScript SDK clients, the
// way an assistant's host does: the v1 client with the handshake; the v2
// client negotiating on its own, which must settle on the 2026-07-28 revision
// (no handshake, every request carrying its version); and the v2 client held
// to the handshake era. Each lists the tools and calls every one, lists and
// reads the dictations as resources and completes an id, and all must read
// the same texts. The SDKs check every answer against their own schemas,
// so a malformed message fails here even where our own tests would not notice.
//
//   node client_test.mjs PARLINO_MCP MAKE_SAMPLE_LIBRARY FIXTURES_DIR
//
// Exits 0 when every check passes, 77 when the SDKs are not installed (the test
// is then reported as skipped), and 1 on any failure.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIPPED = 77;
const here = path.dirname(fileURLToPath(import.meta.url));

const installed = ['sdk', 'client'].every((name) => fs.existsSync(
    path.join(here, `node_modules/@modelcontextprotocol/${name}/package.json`)));
if (!installed) {
  console.log('SKIPPED: the MCP SDK clients are not installed; run `npm ci` in tests/integration ' +
              '(scripts/deps does this when node and npm are present).');
  process.exit(SKIPPED);
}
const { Client } = await import('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = await import('@modelcontextprotocol/sdk/client/stdio.js');
const { Client: ClientV2 } = await import('@modelcontextprotocol/client');
const { StdioClientTransport: StdioClientTransportV2 } =
    await import('@modelcontextprotocol/client/stdio');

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
  ['dictation_overview', { since: 'soon' },
   '`since` must be a date (2026-03-10), a local time (2026-03-10T09:30), an instant ' +
   '(2026-03-10T08:30:00Z or +01:00), "today" or "yesterday".', true],
  ['delete_dictation', { id: '8C1F' }, 'Unknown tool delete_dictation.', true],
];

// What every client, in either era, must be told and shown.
async function checkTools(client, era) {
  const info = client.getServerVersion();
  assert.equal(info.name, 'parlino', era);
  assert.equal(info.title, 'Parlino dictations', era);
  assert.equal(info.version, '0.1.0', era);
  assert.deepEqual(client.getServerCapabilities(), {
    tools: { listChanged: false },
    resources: { listChanged: false },
    completions: {},
  }, era);
  assert.match(client.getInstructions(), /^Read-only access to the user's Parlino dictations/);

  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((tool) => tool.name),
                   ['search_dictations', 'recent_dictations', 'get_dictation', 'list_dictionary',
                    'dictation_overview']);
  for (const tool of tools) {
    assert.equal(tool.inputSchema.type, 'object', `${era} ${tool.name}: input schema`);
    assert.equal(tool.annotations?.readOnlyHint, true, `${era} ${tool.name}: read-only`);
  }
  for (const [name, args, text, isError] of expectations) {
    const result = await call(client, name, args);
    assert.equal(result.text, text, `${era} ${name} ${JSON.stringify(args)}`);
    assert.equal(result.isError, isError, `${era} ${name} ${JSON.stringify(args)}: isError`);
  }
}

// The dictations as resources a person attaches: listed newest first, read
// as get_dictation shows them, their ids completed from what is typed.
async function checkResources(client, era) {
  const { resources } = await client.listResources();
  assert.deepEqual(resources.map((resource) => resource.uri),
                   ['EMP7', 'OLD1', 'D1E5', '77AB', '8C1F'].map((id) => `parlino://dictation/${id}`),
                   era);
  assert.deepEqual(resources[4], {
    uri: 'parlino://dictation/8C1F',
    name: 'Book the flight for Monday.',
    description: `2025-01-31T14:05:09Z${dot}Mail`,
    mimeType: 'text/plain',
  }, era);

  const { resourceTemplates } = await client.listResourceTemplates();
  assert.deepEqual(resourceTemplates.map((template) => template.uriTemplate),
                   ['parlino://dictation/{id}'], era);

  const read = await client.readResource({ uri: 'parlino://dictation/8c1f' });
  assert.deepEqual(read.contents, [{
    uri: 'parlino://dictation/8c1f',
    mimeType: 'text/plain',
    text: `${flight}\n\nRaw transcript:\num book the the flight for monday`,
  }], era);
  // Not found is -32002 in the handshake era and -32602 in the 2026-07-28
  // era, the URI in data either way; the v2 client reads both as one error.
  const missing = 'parlino://dictation/nope';
  await assert.rejects(client.readResource({ uri: missing }), (error) =>
    [-32002, -32602].includes(error.code) && error.data?.uri === missing, `${era}: not found`);
  await assert.rejects(client.readResource({ uri: 'file:///etc/passwd' }),
                       (error) => error.code === -32602 && error.data?.uri === undefined,
                       `${era}: not a dictation`);

  const { completion } = await client.complete({
    ref: { type: 'ref/resource', uri: 'parlino://dictation/{id}' },
    argument: { name: 'id', value: 'd1' },
  });
  assert.deepEqual(completion, { values: ['D1E5'], total: 1, hasMore: false }, era);
}

async function checkLibrary(dataDirectory) {
  const { client, log } = await connect(dataDirectory);
  await checkTools(client, 'v1 handshake');
  await checkResources(client, 'v1 handshake');
  await client.ping();
  await client.close();
  assert.equal(log(), `parlino-mcp: ready (library: ${dataDirectory}/library.sqlite)\n`);
}

// The v2 client hands the server only a few variables of its own environment
// (HOME, PATH and the like), so the library is named explicitly: by option
// for one client, by variable for the other.
function transportV2(dataDirectory, byVariable) {
  return new StdioClientTransportV2(byVariable
      ? { command: server, env: { PARLINO_DATA_DIR: dataDirectory }, stderr: 'ignore' }
      : { command: server, args: ['--data-dir', dataDirectory], stderr: 'ignore' });
}

async function checkLibraryV2(dataDirectory) {
  // Automatic negotiation probes with server/discover (in a process of its
  // own) and stays with the 2026-07-28 revision when the server offers it.
  const modern = new ClientV2({ name: 'parlino-client-test', version: '2.0.0' },
                              { versionNegotiation: { mode: 'auto' } });
  await modern.connect(transportV2(dataDirectory, false));
  assert.equal(modern.getProtocolEra(), 'modern');
  assert.equal(modern.getNegotiatedProtocolVersion(), '2026-07-28');
  assert.deepEqual(modern.getDiscoverResult()?.supportedVersions, ['2026-07-28']);
  await checkTools(modern, 'v2 2026-07-28');
  await checkResources(modern, 'v2 2026-07-28');
  await modern.close();

  // Held to the handshake era, the same client offers 2025-11-25 first.
  const legacy = new ClientV2({ name: 'parlino-client-test', version: '2.0.0' },
                              { versionNegotiation: { mode: 'legacy' } });
  await legacy.connect(transportV2(dataDirectory, true));
  assert.equal(legacy.getProtocolEra(), 'legacy');
  assert.equal(legacy.getNegotiatedProtocolVersion(), '2025-11-25');
  await checkTools(legacy, 'v2 handshake');
  await checkResources(legacy, 'v2 handshake');
  await legacy.ping();
  await legacy.close();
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
  await checkLibraryV2(library);
  await checkMissingLibrary(path.join(work, 'empty'));
  console.log('The MCP SDK clients, v1 with the handshake and v2 in both eras (2026-07-28 and ' +
              'the handshake), listed the five tools and called each, listed, read and ' +
              'completed the dictations as resources.');
} catch (error) {
  console.error('FAILED:', error);
  process.exitCode = 1;
} finally {
  clearTimeout(timer);
  fs.rmSync(work, { recursive: true, force: true });
}
