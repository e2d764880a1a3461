// A short scripted conversation with parlino-mcp, shown the way a person would
// follow it: each request an assistant makes, then the text it reads back.
//
//   node examples/demo.mjs PARLINO_MCP LIBRARY_DIRECTORY
//
// Plain JSON-RPC over the server's stdin and stdout, one line per message, so
// it needs nothing beyond node itself.
import { spawn } from 'node:child_process';
import readline from 'node:readline';

const [server, libraryDirectory] = process.argv.slice(2);
if (!server || !libraryDirectory) {
  console.error('usage: node demo.mjs PARLINO_MCP LIBRARY_DIRECTORY');
  process.exit(2);
}

const child = spawn(server, [], {
  env: { ...process.env, PARLINO_DATA_DIR: libraryDirectory },
  stdio: ['pipe', 'pipe', 'pipe'],
});
// A server that has gone shows up as a missing answer, not as a write error.
child.stdin.on('error', () => {});
// The server writes one line to stderr as it starts, before it reads anything.
let log = '';
const readyLine = new Promise((resolve) => {
  child.stderr.on('data', (chunk) => {
    log += chunk;
    if (log.includes('\n')) resolve(log.trim());
  });
  child.stderr.on('end', () => resolve(log.trim()));
});
child.on('error', (error) => {
  console.error(`cannot start ${server}: ${error.message}`);
  process.exit(1);
});

// Answers come in the order of the requests, one line each.
const lines = readline.createInterface({ input: child.stdout })[Symbol.asyncIterator]();
let nextId = 1;

function within10Seconds(promise, what) {
  const timeout = new Promise((_, reject) =>
    setTimeout(() => reject(new Error(`no ${what} within 10 seconds`)), 10000).unref());
  return Promise.race([promise, timeout]);
}

async function ask(method, params) {
  const id = nextId++;
  child.stdin.write(JSON.stringify({ jsonrpc: '2.0', id, method, params }) + '\n');
  const { value, done } = await within10Seconds(lines.next(), `answer to ${method}`);
  if (done) throw new Error(`the server ended before answering ${method}`);
  const answer = JSON.parse(value);
  if (answer.id !== id || answer.error) {
    throw new Error(`unexpected answer to ${method}: ${value}`);
  }
  return answer.result;
}

const bold = process.stdout.isTTY ? (text) => `\x1b[1m${text}\x1b[0m` : (text) => text;
const indent = (text) => text.split('\n').map((line) => (line ? `    ${line}` : '')).join('\n');

function show(title, body) {
  console.log(`${bold(title)}\n${indent(body)}\n`);
}

async function callTool(name, args, why) {
  const result = await ask('tools/call', { name, arguments: args });
  const text = result.content.map((part) => part.text).join('\n');
  show(`→ ${name} ${JSON.stringify(args)}   (${why})`,
       result.isError ? `[error] ${text}` : text);
}

try {
  show('server log (stderr)', await within10Seconds(readyLine, 'ready line'));
  const hello = await ask('initialize', {
    protocolVersion: '2025-06-18',
    capabilities: {},
    clientInfo: { name: 'demo', version: '1.0.0' },
  });
  child.stdin.write(JSON.stringify({ jsonrpc: '2.0', method: 'notifications/initialized' }) + '\n');
  show('→ initialize', [
    `${hello.serverInfo.title} (${hello.serverInfo.name} ${hello.serverInfo.version}),` +
        ` protocol ${hello.protocolVersion}`,
    hello.instructions,
  ].join('\n'));

  const { tools } = await ask('tools/list', {});
  show('→ tools/list', tools.map((tool) => `${tool.name.padEnd(18)} ${tool.description}`).join('\n'));

  await callTool('search_dictations', { query: 'zurich', limit: 3 },
                 'prefix words, accents ignored, newest first');
  await callTool('search_dictations', { query: 'what did I say about the quarterly numbers', limit: 2 },
                 'a question as an assistant asks it: the closest matches');
  await callTool('recent_dictations', { days: 2, limit: 5 }, 'the last two days');
  await callTool('get_dictation', { id: '19F537CE' }, 'one dictation with its raw transcript');
  await callTool('list_dictionary', {}, "the user's own words");
  await callTool('search_dictations', {}, 'a mistake: no query');
} catch (error) {
  console.error(`demo failed: ${error.message}`);
  process.exitCode = 1;
} finally {
  child.stdin.end();
}
