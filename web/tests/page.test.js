// The page in a real browser (Chromium, headless, driven by playwright-core):
// opened from its folder and from a server on 127.0.0.1, it is given frames
// made by makeframe through its file input, and what it shows and saves is
// checked against the native programs' outputs and verdicts, and read back
// by Pillow.
//
// Environment (set by web/CMakeLists.txt): FRAMECAST_SITE, CHROMIUM,
// PYTHON, HUECAST, GREYCAST, WRAPCAST, PROBECAST, MAKEFRAME, and
// FRAMECAST_OUT, where the screenshot and the measured times go.
'use strict';

const assert = require('node:assert/strict');
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const {after, before, describe, test} = require('node:test');
const {pathToFileURL} = require('node:url');
const {chromium} = require('playwright-core');

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(name + ' is not set');
  return value;
};
const SITE = env('FRAMECAST_SITE');
const OUT = env('FRAMECAST_OUT');
const program = {
  huecast: env('HUECAST'),
  greycast: env('GREYCAST'),
  wrapcast: env('WRAPCAST'),
  probecast: env('PROBECAST'),
  makeframe: env('MAKEFRAME'),
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'framecast-page-'));
const frames = path.join(work, 'frames');
fs.mkdirSync(frames);

// The frames the page is given: name and makeframe's options.
const FRAMES = [
  {name: 'chart.IMG', options: []},
  {name: 'prefixed.nvr', options: ['--nvr', '--macbinary']},
  {name: 'cut.IMG', options: ['--truncate', '70000']},
  {name: 'misnamed.img', options: ['--nvr']},
];
const NOT_A_FRAME = 'notes.txt';

function framePath(name) {
  return path.join(frames, name);
}

function makeFrames() {
  for (const f of FRAMES) {
    execFileSync(program.makeframe, [...f.options, framePath(f.name)]);
  }
  const text = Buffer.alloc(812);
  for (let i = 0; i < text.length; ++i) text[i] = (i * 7919) % 251;
  fs.writeFileSync(framePath(NOT_A_FRAME), text);
}

// Runs a native program in `dir`; its standard output and error.
function run(executable, args, dir) {
  const done = spawnSync(executable, args, {cwd: dir, encoding: 'latin1'});
  if (done.error) throw done.error;
  return {status: done.status, stdout: done.stdout, stderr: done.stderr};
}

// The pixels of a picture file as Pillow reads them.
function pillow(file) {
  const answer = JSON.parse(execFileSync(env('PYTHON'), [path.join(__dirname, 'pixels.py'), file],
                                         {encoding: 'utf8'}));
  return {...answer, rgb: Buffer.from(answer.rgb, 'base64')};
}

let scratch = 0;
function scratchDir() {
  const dir = path.join(work, 'run-' + ++scratch);
  fs.mkdirSync(dir);
  return dir;
}

function writeScratch(bytes, name) {
  const file = path.join(scratchDir(), name);
  fs.writeFileSync(file, bytes);
  return file;
}

// ---- The two ways of opening the page ----

// A server for the site's files on 127.0.0.1, started and stopped here.
function serveSite() {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css'};
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(SITE, name === '/' ? 'index.html' : name);
    if (!file.startsWith(SITE + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream'});
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

let browser;
let server;
const ORIGINS = {};

before(async () => {
  makeFrames();
  server = await serveSite();
  ORIGINS.server = 'http://127.0.0.1:' + server.address().port + '/';
  ORIGINS.folder = pathToFileURL(SITE).href + '/';
  browser = await chromium.launch({
    executablePath: env('CHROMIUM'),
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--no-first-run'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, {recursive: true, force: true});
});

// A fresh page from `origin`, with the URLs it asked for and its errors.
async function openPage(origin) {
  const context = await browser.newContext({acceptDownloads: true});
  const page = await context.newPage();
  const requests = [];
  const errors = [];
  page.on('request', (r) => requests.push(r.url()));
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(origin + 'index.html');
  await page.waitForSelector('body[data-ready="true"]');
  return {page, context, requests, errors};
}

async function settled(page) {
  await page.waitForFunction(() => document.body.dataset.pending === '0');
}

async function openFrames(page, names) {
  const before = await page.locator('#file-list tr').count();
  await page.setInputFiles('#file-input', names.map(framePath));
  await page.waitForFunction((n) => document.querySelectorAll('#file-list tr').length === n,
                             before + names.length);
  await settled(page);
}

async function choose(page, name) {
  await page.getByRole('button', {name, exact: true}).click();
  await settled(page);
}

// Sets the page's controls from huecast's defaults: {key: value}, with
// `levels: 'given'` choosing given black and white points, `demosaic` the
// reconstruction, and `balance` 'auto' or a rectangle {x, y, width, height}
// turning the balance on.
async function tune(page, settings) {
  await page.click('#reset');
  if (settings.levels === 'given') await page.check('#levels-given');
  if (settings.demosaic) await page.selectOption('#demosaic', settings.demosaic);
  for (const [key, value] of Object.entries(settings)) {
    if (!['levels', 'balance', 'demosaic'].includes(key)) await page.fill('#' + key, String(value));
  }
  if (settings.balance === 'auto') {
    await page.click('#balance-auto');
  } else if (settings.balance) {
    for (const [key, value] of Object.entries(settings.balance)) {
      await page.fill('#' + key, String(value));
    }
    await page.click('#balance-rectangle');
  }
  await settled(page);
}

// Clicks the button that saves, and the saved file's bytes.
async function download(page, click) {
  const [saved] = await Promise.all([page.waitForEvent('download'), click()]);
  return {name: saved.suggestedFilename(), bytes: fs.readFileSync(await saved.path())};
}

function saveOutput(page, key) {
  return download(page, () => page.click(`#save-buttons button[data-output="${key}"]`));
}

// Runs the command line the page shows, renaming the file first where the
// page says so; the bitmap huecast writes (and its messages in `stderr`).
async function nativeFromCommand(page, name) {
  const text = await page.locator('#command').innerText();
  const lines = text.trim().split('\n');
  const words = lines[lines.length - 1].split(' ');
  assert.equal(words[0], 'huecast');
  const dir = scratchDir();
  const input = words[words.length - 2];
  fs.copyFileSync(framePath(name), path.join(dir, input));
  const done = run(program.huecast, words.slice(1), dir);
  assert.equal(done.status, 0, done.stderr);
  const bytes = fs.readFileSync(path.join(dir, words[words.length - 1]));
  bytes.stderr = done.stderr;
  return bytes;
}

function nativeOutput(executable, args, name) {
  const dir = scratchDir();
  fs.copyFileSync(framePath(name), path.join(dir, name));
  const done = run(executable, [...args, name, 'out.bin'], dir);
  assert.equal(done.status, 0, done.stderr);
  return fs.readFileSync(path.join(dir, 'out.bin'));
}

function needsM(name) {
  return FRAMES.find((f) => f.name === name).options.includes('--macbinary') ? ['-m'] : [];
}

// The canvas's pixels as RGB.
async function canvasRgb(page, id) {
  const rgba = Buffer.from(await page.evaluate((canvasId) => {
    const c = document.getElementById(canvasId);
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < data.length; ++i) text += String.fromCharCode(data[i]);
    return btoa(text);
  }, id), 'base64');
  const rgb = Buffer.alloc(rgba.length / 4 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  return rgb;
}

// The colour settings the BMPs are compared with huecast's under.
const SETTINGS_CASES = [
  {label: 'defaults', settings: {}},
  {
    label: 'factors, saturation, gamma, norm and brightness',
    settings: {red: 80, green: 50, blue: 120, saturation: 200, gamma: 0.7, norm: 5,
               brightness: 12},
  },
  {label: 'given levels', settings: {levels: 'given', low: 20, high: 3000}},
  {label: 'auto balance', settings: {balance: 'auto'}},
  {
    label: 'balance on a rectangle with another green and saturation',
    settings: {green: 70, saturation: 120, balance: {x: 10, y: 200, width: 300, height: 100}},
  },
  {label: 'fine reconstruction', settings: {demosaic: 'fine'}},
  {
    label: 'fine reconstruction, given levels, auto balance',
    settings: {demosaic: 'fine', levels: 'given', low: 0, high: 4095, gamma: 1, balance: 'auto'},
  },
];

for (const mode of ['folder', 'server']) {
  describe('the page opened from the ' + mode, () => {
    let session;
    before(async () => {
      session = await openPage(ORIGINS[mode]);
      await openFrames(session.page, [...FRAMES.map((f) => f.name), NOT_A_FRAME]);
    });
    after(async () => {
      await session.context.close();
    });

    test('shows probecast\'s verdict on each file and the converters\' warning', async () => {
      const {page} = session;
      const rows = await page.locator('#file-list tr').allInnerTexts();
      for (const name of [...FRAMES.map((f) => f.name), NOT_A_FRAME]) {
        const native = run(program.probecast, [name], frames).stdout.trimEnd();
        assert.ok(rows.some((row) => row.includes(native)), name + ': ' + native);
      }
      const message = await page.locator('#open-message').innerText();
      assert.match(message, /^notes\.txt is not a frame file: notes\.txt: unknown content/);

      await choose(page, 'cut.IMG');
      const huecast = run(program.huecast, ['cut.IMG', path.join(scratchDir(), 'x.BMP')], frames);
      assert.equal(await page.locator('#warning').innerText(), huecast.stderr.trimEnd());
      assert.match(huecast.stderr, /warning: frame data holds/);
      await choose(page, 'chart.IMG');
      assert.equal(await page.locator('#warning').innerText(), '');
    });

    test('uses the kind and prefix it finds, and shows them', async () => {
      const {page} = session;
      await choose(page, 'prefixed.nvr');
      assert.equal(await page.locator('#kind').inputValue(), '1');
      assert.equal(await page.locator('#mac-binary').isChecked(), true);
      assert.match(await page.locator('#found').innerText(), /NVR behind a MacBinary prefix/);
      await choose(page, 'misnamed.img');
      assert.equal(await page.locator('#kind').inputValue(), '1');
      assert.match(await page.locator('#command').innerText(), /rename misnamed\.img to misnamed\.nvr/);
    });

    test('saves the colour BMP that huecast writes with the settings shown', async () => {
      const {page} = session;
      for (const c of SETTINGS_CASES) {
        for (const name of ['chart.IMG', 'prefixed.nvr', 'cut.IMG', 'misnamed.img']) {
          await choose(page, name);
          await tune(page, c.settings);
          const saved = await saveOutput(page, 'colour-bmp');
          const native = await nativeFromCommand(page, name);
          assert.ok(saved.bytes.equals(native), c.label + ', ' + name);
          if (c.settings.balance) {
            // The factors shown are those huecast reports choosing.
            const red = await page.locator('#red').inputValue();
            const green = await page.locator('#green').inputValue();
            const blue = await page.locator('#blue').inputValue();
            assert.match(native.stderr, new RegExp(`balance -r${red} -g${green} -b${blue}\\b`));
          }
        }
      }
    });

    test('chooses the reconstruction, huecast\'s defaults being classic', async () => {
      const {page} = session;
      await choose(page, 'chart.IMG');
      await tune(page, {});
      assert.equal(await page.locator('#demosaic').inputValue(), 'classic');
      assert.doesNotMatch(await page.locator('#command').innerText(), /--demosaic/);
      const classic = (await saveOutput(page, 'colour-bmp')).bytes;
      await page.selectOption('#demosaic', 'fine');
      await settled(page);
      assert.match(await page.locator('#command').innerText(),
                   /^huecast --demosaic=fine chart\.IMG chart\.BMP$/);
      const fine = (await saveOutput(page, 'colour-bmp')).bytes;
      assert.ok(!fine.equals(classic));
      assert.ok(fine.equals(await nativeFromCommand(page, 'chart.IMG')));
      const bmp = pillow(writeScratch(fine, 'fine.bmp'));
      assert.ok((await canvasRgb(page, 'colour-canvas')).equals(bmp.rgb), 'fine preview');
    });

    test('balances on a rectangle dragged on the picture, until a factor is typed', async () => {
      const {page} = session;
      await choose(page, 'chart.IMG');
      await tune(page, {});
      const box = await page.locator('#colour-canvas').boundingBox();
      const at = (x, y) => [box.x + (x + 0.5) * box.width / 500, box.y + (y + 0.5) * box.height / 361];
      await page.mouse.move(...at(300, 250));
      await page.mouse.down();
      await page.mouse.move(...at(200, 300), {steps: 4});
      await page.mouse.up();
      const picked = {};
      for (const key of ['x', 'y', 'width', 'height']) {
        picked[key] = Number(await page.locator('#' + key).inputValue());
      }
      assert.deepEqual(picked, {x: 200, y: 250, width: 101, height: 51});
      await page.click('#balance-rectangle');
      await settled(page);
      assert.match(await page.locator('#command').innerText(), /--balance=200,250,101,51 chart\.IMG/);
      assert.match(await page.locator('#balance-message').innerText(), /from \d+ pixels/);

      // Typing the red factor ends the balance and keeps the chosen blue.
      const blue = await page.locator('#blue').inputValue();
      await page.fill('#red', '70');
      await settled(page);
      const command = await page.locator('#command').innerText();
      assert.doesNotMatch(command, /--balance/);
      assert.match(command, new RegExp(`-r70 (.* )?-b${blue} `));
      const saved = await saveOutput(page, 'colour-bmp');
      assert.ok(saved.bytes.equals(await nativeFromCommand(page, 'chart.IMG')));
    });

    test('previews and saves PNGs with the pixels of the BMPs', async () => {
      const {page} = session;
      await choose(page, 'prefixed.nvr');
      await tune(page, SETTINGS_CASES[1].settings);
      const colourBmp = pillow(writeScratch((await saveOutput(page, 'colour-bmp')).bytes, 'c.bmp'));
      const colourPng = pillow(writeScratch((await saveOutput(page, 'colour-png')).bytes, 'c.png'));
      const greyBmp = pillow(writeScratch((await saveOutput(page, 'grey-bmp')).bytes, 'g.bmp'));
      const greyPng = pillow(writeScratch((await saveOutput(page, 'grey-png')).bytes, 'g.png'));
      assert.equal(colourBmp.format, 'BMP');
      assert.equal(colourPng.format, 'PNG');
      assert.deepEqual([colourPng.width, colourPng.height], [500, 361]);
      assert.ok(colourPng.rgb.equals(colourBmp.rgb), 'colour PNG pixels');
      assert.ok(greyPng.rgb.equals(greyBmp.rgb), 'grey PNG pixels');
      assert.ok((await canvasRgb(page, 'colour-canvas')).equals(colourBmp.rgb), 'colour preview');
      assert.ok((await canvasRgb(page, 'grey-canvas')).equals(greyBmp.rgb), 'grey preview');
    });

    test('saves the grey BMPs and the NVR that greycast and wrapcast write', async () => {
      const {page} = session;
      const outputs = [
        {key: 'grey-bmp', executable: program.greycast, args: []},
        {key: 'small-bmp', executable: program.greycast, args: ['-s']},
        {key: 'nvr', executable: program.wrapcast, args: []},
      ];
      for (const name of ['chart.IMG', 'prefixed.nvr', 'cut.IMG']) {
        await choose(page, name);
        for (const o of outputs) {
          const saved = await saveOutput(page, o.key);
          const native = nativeOutput(o.executable, [...o.args, ...needsM(name)], name);
          assert.ok(saved.bytes.equals(native), name + ', ' + o.key);
        }
      }
    });

    test('keeps working after a file that is no frame', async () => {
      const {page, errors} = session;
      await choose(page, NOT_A_FRAME);
      assert.match(await page.locator('#found').innerText(), /Not a frame file/);
      const later = 'later-' + mode + '.IMG';
      fs.copyFileSync(framePath('chart.IMG'), framePath(later));
      await openFrames(page, [later]);
      await choose(page, later);
      await tune(page, {});
      const saved = await saveOutput(page, 'colour-bmp');
      assert.ok(saved.bytes.equals(nativeOutput(program.huecast, [], later)));
      assert.deepEqual(errors, []);
    });

    test('asks for nothing but its own files, and may not connect anywhere', async () => {
      const own = (url) => url.startsWith(ORIGINS[mode]) || url.startsWith('blob:') ||
                           url.startsWith('data:');
      assert.deepEqual(session.requests.filter((url) => !own(url)), []);
      const refused = await session.page.evaluate(() => new Promise((resolve) => {
        document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective),
                                  {once: true});
        fetch(location.protocol === 'file:' ? 'http://127.0.0.1:9/' : '/index.html')
            .catch(() => {});
      }));
      assert.equal(refused, 'connect-src');
    });
  });
}

describe('keyboard and dropping', () => {
  test('every control is reached and worked by the keyboard', async () => {
    const {page, context} = await openPage(ORIGINS.server);
    await openFrames(page, ['chart.IMG', 'cut.IMG']);

    // The order Tab takes, from the top.
    await page.locator('body').focus();
    const order = [];
    for (let i = 0; i < 60; ++i) {
      await page.keyboard.press('Tab');
      order.push(await page.evaluate(() => {
        const e = document.activeElement;
        return e.id || e.dataset.output || e.textContent.trim();
      }));
    }
    const expected = ['file-input', 'chart.IMG', 'cut.IMG', 'kind', 'mac-binary', 'demosaic', 'red',
                      'red-range', 'gamma', 'brightness-range', 'levels-auto', 'norm',
                      'balance-auto', 'x', 'balance-rectangle', 'reset', 'colour-bmp', 'nvr',
                      'save-all'];
    let at = -1;
    for (const id of expected) {
      const found = order.indexOf(id, at + 1);
      assert.ok(found > at, id + ' after ' + order.slice(0, at + 1).join(' ') + ' in ' + order);
      at = found;
    }

    // Choose a frame, change two settings and save, by keys alone.
    await page.getByRole('button', {name: 'cut.IMG', exact: true}).focus();
    await page.keyboard.press('Enter');
    await settled(page);
    assert.equal(await page.locator('#frame-name').innerText(), 'cut.IMG');
    await page.locator('#red').focus();
    await page.keyboard.press('Control+A');
    await page.keyboard.type('90');
    await page.locator('#blue-range').focus();
    await page.keyboard.press('ArrowRight');
    await settled(page);
    // The page starts on the fine reconstruction.
    assert.match(await page.locator('#command').innerText(),
                 /^huecast -r90 -b101 --demosaic=fine cut\.IMG cut\.BMP$/);
    await page.locator('#save-buttons button[data-output="colour-bmp"]').focus();
    const saved = await download(page, () => page.keyboard.press('Enter'));
    assert.ok(saved.bytes.equals(await nativeFromCommand(page, 'cut.IMG')));
    await context.close();
  });

  test('opens files dropped on the page', async () => {
    const {page, context} = await openPage(ORIGINS.folder);
    const bytes = fs.readFileSync(framePath('prefixed.nvr')).toString('base64');
    const dropped = await page.evaluateHandle(({name, data}) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name));
      return transfer;
    }, {name: 'prefixed.nvr', data: bytes});
    await page.dispatchEvent('body', 'drop', {dataTransfer: dropped});
    await page.waitForFunction(() => document.querySelectorAll('#file-list tr').length === 1);
    await settled(page);
    assert.equal(await page.locator('#frame-name').innerText(), 'prefixed.nvr');
    const saved = await saveOutput(page, 'colour-bmp');
    assert.ok(saved.bytes.equals(await nativeFromCommand(page, 'prefixed.nvr')));
    await context.close();
  });
});

describe('many frames', () => {
  test('20 frames at once end in one zip with every output', async () => {
    // Two of them share a stem, which the archive numbers.
    const names = [];
    for (let i = 0; i < 20; ++i) {
      const name = i === 19 ? 'batch00.NVR' : `batch${String(i).padStart(2, '0')}.${i % 2 ? 'NVR' : 'IMG'}`;
      execFileSync(program.makeframe, [...(i % 2 ? ['--nvr'] : []), framePath(name)]);
      names.push(name);
    }
    const {page, context} = await openPage(ORIGINS.server);
    await openFrames(page, names);
    const saved = await download(page, () => page.click('#save-all'));
    assert.equal(saved.name, 'frames.zip');
    assert.match(await page.locator('#progress-text').innerText(), /^20 frames saved/);

    // Python's zipfile reads the archive.
    const zip = writeScratch(saved.bytes, 'frames.zip');
    const listed = JSON.parse(execFileSync(env('PYTHON'), ['-c',
      'import json, sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); ' +
      'assert z.testzip() is None; print(json.dumps(z.namelist()))', zip], {encoding: 'utf8'}));
    const suffixes = ['.BMP', '.PNG', '-grey.BMP', '-grey.PNG', '-small.BMP', '-rewrapped.NVR'];
    const stems = names.map((n, i) => (i === 19 ? 'batch00-2' : n.slice(0, -4)));
    const expected = stems.flatMap((n) => suffixes.map((s) => n + s));
    assert.deepEqual([...listed].sort(), [...expected].sort());

    const member = execFileSync(env('PYTHON'), ['-c',
      'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))',
      zip, 'batch00-2.BMP']);
    // The page starts on the fine reconstruction.
    assert.ok(member.equals(nativeOutput(program.huecast, ['--demosaic=fine'], 'batch00.NVR')));
    await context.close();
  });
});

describe('figures', () => {
  test('times a default colour conversion and takes the screenshot', async () => {
    const {page, context} = await openPage(ORIGINS.server);
    await page.setViewportSize({width: 1400, height: 1000});
    await openFrames(page, ['chart.IMG', 'prefixed.nvr', 'cut.IMG']);
    await choose(page, 'chart.IMG');
    // The first runs let the engine compile the module's hot code fully.
    await page.evaluate(() => window.framecastTimes(10));
    const times = await page.evaluate(() => window.framecastTimes(50));
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    const line = `page: default colour BMP conversion of chart.IMG, median of 50: ${median.toFixed(2)} ms\n`;
    fs.writeFileSync(path.join(OUT, 'page_times.txt'), line);
    process.stdout.write(line);
    await page.click('#balance-auto');
    await settled(page);
    await page.screenshot({path: path.join(OUT, 'page.png'), fullPage: true});
    await context.close();
  });
});
