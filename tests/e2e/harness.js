// Pieces shared by the browser tests of the settings panel: GBK data files, razi-host with its
// panel, headless Chromium, and waiting for what the page shows.
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// Exits with 77 (skipped) when Chromium or playwright-core is missing; else playwright's chromium.
function requireChromium() {
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch (e) {
    console.log('SKIP: playwright-core is not installed (npm ci in tests/e2e)');
    process.exit(77);
  }
  if (!fs.existsSync(CHROMIUM)) {
    console.log('SKIP: ' + CHROMIUM + ' is not installed');
    process.exit(77);
  }
  return chromium;
}

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

// ---- GBK data files --------------------------------------------------------------------------
const toGbk = (text) => execFileSync('iconv', ['-f', 'UTF-8', '-t', 'CP936'], { input: text });
const fromGbk = (bytes) => execFileSync('iconv', ['-f', 'CP936', '-t', 'UTF-8'], { input: bytes }).toString();
const dataDir = (runDir) => path.join(runDir, 'plugin_data', 'razi');
// Writes a data file from UTF-8 text with LF line ends (stored as GBK with CR LF).
function writeData(runDir, name, text) {
  fs.mkdirSync(dataDir(runDir), { recursive: true });
  fs.writeFileSync(path.join(dataDir(runDir), name), toGbk(text.replace(/\n/g, '\r\n')));
}
function readData(runDir, name) {
  const file = path.join(dataDir(runDir), name);
  return fs.existsSync(file) ? fromGbk(fs.readFileSync(file)) : '';
}

// ---- razi-host -------------------------------------------------------------------------------
// Starts razi-host on the run folder and opens the settings; resolves with the panel's address.
// host.say(line) types a line into its console (a chat message or a ":" command).
async function startHost(hostPath, pluginPath, runDir) {
  const child = spawn(hostPath, ['--run-dir', runDir, '--plugin', pluginPath], { cwd: runDir });
  let output = '';
  const address = new Promise((resolve, reject) => {
    const take = (d) => {
      output += d.toString();
      const match = output.match(/settings panel: (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/);
      if (match) resolve(match[1]);
    };
    child.stdout.on('data', take);
    child.stderr.on('data', take);
    child.on('exit', () => reject(new Error('razi-host ended:\n' + output)));
  });
  child.stdin.write(':settings\n');
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error('no panel address:\n' + output)), 20000);
  });
  try {
    const found = await Promise.race([address, timeout]);
    return { child, address: found, output: () => output, say: (line) => child.stdin.write(line + '\n') };
  } catch (e) {
    child.kill('SIGKILL');
    throw e;
  } finally {
    clearTimeout(timer);
  }
}
function stopHost(host) {
  return new Promise((resolve) => {
    if (host.child.exitCode !== null) { resolve(); return; }
    host.child.on('exit', resolve);
    host.child.stdin.end(':quit\n');
  });
}

// ---- The browser -----------------------------------------------------------------------------
async function openBrowser(chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'razi-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS,
    viewport: { width: 920, height: 580 },
  });
  return { context, profile };
}
async function closeBrowser(browser) {
  await browser.context.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

const control = (page, name) => page.locator('[data-control="' + name + '"]');
async function expectBox(page, text) {
  await page.locator('#modal').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#modal-text').textContent(), text);
}
async function dismissBox(page) {
  await control(page, '消息框_确定').click();
  await page.locator('#modal').waitFor({ state: 'hidden' });
}
async function shot(page, dir, name) {
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, name + '.png') });
}

// Waits until the condition holds (the page renders the model a moment after each change).
async function until(condition, what, tries = 200) {
  for (let i = 0; i < tries; i++) {
    if (await condition()) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what);
}
const valueIs = (page, name, text) => until(async () => (await control(page, name).inputValue()) === text, name + ' = ' + text);

// A plain local web server: `answer(url, res)` answers each request; every URL is recorded.
function startWebService(answer) {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    answer(new URL(req.url, 'http://x'), res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    server, requests, base: 'http://127.0.0.1:' + server.address().port,
  })));
}

// Runs the named checks in order; exit status 0 when all pass.
async function runChecks(checks, shots) {
  let failed = 0;
  for (const { name, fn } of checks) {
    try {
      await fn();
      console.log('ok   ' + name);
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + '\n' + (e && e.stack ? e.stack : e));
    }
  }
  console.log('screenshots: ' + shots);
  process.exit(failed ? 1 : 0);
}

module.exports = {
  requireChromium, option, toGbk, fromGbk, dataDir, writeData, readData, startHost, stopHost,
  openBrowser, closeBrowser, control, expectBox, dismissBox, shot, until, valueIs, startWebService,
  runChecks,
};
