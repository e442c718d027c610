// Opens the site zarn_site published in Debian's chromium through
// puppeteer-core and checks what a visitor and a screen reader get:
//   node site_check.mjs SITE BBS
// SITE is the published folder (the link -o named), BBS the installation
// whose bulletins it shows.  Every page at 1280x800 and at 390x844 (and
// at 1440x900, where the art is twice the size): no
// sideways scrolling, the art's cells an 80-column grid that fits, no
// axe-core violation, every link, picture and font inside the folder, no
// request anywhere else, the tables equal to TOP10.JSON; and TOP10.JSON
// and TOP10.CSV agree with each other and with the bulletins.
import { mkdtempSync, readFileSync, existsSync, realpathSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);
const axeSource = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const site = realpathSync(process.argv[2]);
const bbs = process.argv[3];
const baseUrl = 'https://bbs.example.org/top/';
const kinds = ['callers', 'posters', 'uploaders', 'downloaders'];

let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) {
    passes++;
  } else {
    failures++;
    console.log(`FAIL: ${what}`);
  }
}

// --- The data files on their own. --------------------------------------
const data = JSON.parse(readFileSync(path.join(site, 'TOP10.JSON'), 'utf8'));

// RFC 4180: fields in quotes may hold commas, doubled quotes and line ends.
function parseCsv(text) {
  const rows = [];
  let row = [], field = '', quoted = false, i = 0;
  while (i < text.length) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i += 2; continue; }
      if (c === '"') { quoted = false; i++; continue; }
      field += c; i++; continue;
    }
    if (c === '"') { quoted = true; i++; continue; }
    if (c === ',') { row.push(field); field = ''; i++; continue; }
    if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i += 2; continue; }
    field += c; i++;
  }
  if (field !== '' || row.length) { row.push(field); rows.push(row); }
  return rows;
}
const csv = parseCsv(readFileSync(path.join(site, 'TOP10.CSV'), 'utf8'));
check(csv[0].join(',') === 'kind,title,place,name,count,percent,placeholder,generated', 'CSV header');
const csvRows = csv.slice(1);
let expectedRows = [];
for (const list of data.lists)
  for (const p of list.places)
    expectedRows.push([list.kind, list.title, String(p.place), p.name, String(p.count), String(p.percent),
                       String(p.placeholder), data.generated]);
const unformula = (s) => (/^'[=+\-@]/.test(s) ? s.slice(1) : s);
check(csvRows.length === expectedRows.length, `CSV has ${csvRows.length} rows, JSON ${expectedRows.length} places`);
expectedRows.forEach((want, i) => {
  const got = (csvRows[i] || []).map(unformula);
  check(JSON.stringify(got) === JSON.stringify(want), `CSV row ${i + 1} ${JSON.stringify(got)} is ${JSON.stringify(want)}`);
});

// The bulletins (.ASC, code page 437) hold each ranked name and its count
// on one line.
const cp437High =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const fromCp437 = (bytes) => Array.from(bytes, (b) => (b < 128 ? String.fromCharCode(b) : cp437High[b - 128])).join('');
function bulletinFile(name) {
  const want = `${name}.ASC`.toUpperCase();
  const found = readdirSync(bbs).find((f) => f.toUpperCase() === want);
  return found ? path.join(bbs, found) : null;
}
check(data.lists.length === 4, `TOP10.JSON holds ${data.lists.length} lists`);
for (const list of data.lists) {
  check(list.places.length === 10, `${list.kind}: ten places`);
  const file = bulletinFile(list.bulletin);
  check(file !== null, `${list.kind}: bulletin ${list.bulletin}.ASC is there`);
  if (!file) continue;
  const lines = fromCp437(readFileSync(file)).split('\r\n');
  for (const p of list.places) {
    if (p.placeholder) continue;
    const name = p.name.slice(0, 30);
    const line = lines.find((l) => l.includes(name) && new RegExp(`(^|[^0-9])${p.count}([^0-9]|$)`).test(l.split(name)[1] ?? ''));
    check(line !== undefined, `${list.kind}: ${list.bulletin}.ASC shows place ${p.place}, ${p.name}, ${p.count}`);
  }
}

// --- The pages in the browser. -----------------------------------------
const pages = readdirSync(site).filter((f) => f.endsWith('.html')).sort();
check(pages.includes('index.html'), 'index.html is there');
for (const kind of kinds) check(pages.includes(`${kind}.html`), `${kind}.html is there`);

const x0_ = (art) => art.rows[0]?.[0]?.[0];

// A file address of the site, or null when it leaves the folder.
function inSite(address, from) {
  let url;
  if (address.startsWith(baseUrl)) address = address.slice(baseUrl.length);
  try { url = new URL(address, pathToFileURL(path.join(site, from))); } catch { return null; }
  if (url.protocol !== 'file:') return null;
  const file = fileURLToPath(url);
  return file.startsWith(site + path.sep) ? file : null;
}

const profile = mkdtempSync(path.join(tmpdir(), 'zarn-site-check-'));
const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM, headless: true, args, userDataDir: profile });
try {
  for (const [width, height] of [[1280, 800], [390, 844], [1440, 900]]) {
    for (const name of pages) {
      const where = `${name} at ${width}x${height}`;
      const page = await browser.newPage();
      await page.setViewport({ width, height });
      await page.setRequestInterception(true);
      const outside = [];
      page.on('request', (request) => {
        const file = request.url().startsWith('file:') ? inSite(request.url(), name) : null;
        if (!file || !existsSync(file)) outside.push(request.url());
        if (file) request.continue(); else request.abort();
      });
      await page.goto(pathToFileURL(path.join(site, name)).href, { waitUntil: 'load' });
      await page.evaluate(() => document.fonts.ready);
      const facts = await page.evaluate(() => {
        const doc = document.documentElement;
        const out = {
          lang: doc.lang,
          scripts: document.scripts.length,
          overflow: doc.scrollWidth - doc.clientWidth,
          font: document.fonts.check('16px "ZARN VGA"') &&
                [...document.fonts].some((f) => f.family.includes('ZARN VGA') && f.status === 'loaded'),
          clientWidth: doc.clientWidth,
          addresses: [],
          arts: [],
          tables: [],
          h1: document.querySelectorAll('h1').length,
          updated: document.querySelector('time')?.getAttribute('datetime') ?? null,
          ogImage: document.querySelector('meta[property="og:image"]')?.content ?? null,
          ogDescription: document.querySelector('meta[property="og:description"]')?.content ?? '',
        };
        for (const a of document.querySelectorAll('a[href]')) out.addresses.push(a.getAttribute('href'));
        for (const l of document.querySelectorAll('link[href]')) out.addresses.push(l.getAttribute('href'));
        for (const img of document.images) {
          out.addresses.push(img.getAttribute('src'));
          for (const part of (img.getAttribute('srcset') || '').split(',')) if (part.trim()) out.addresses.push(part.trim().split(/\s+/)[0]);
          if (!img.complete || img.naturalWidth === 0) out.addresses.push('broken:' + img.getAttribute('src'));
        }
        // Each cell of the art: its box, row by row.
        for (const pre of document.querySelectorAll('pre.zarn-screen')) {
          const box = pre.getBoundingClientRect();
          const rows = [[]];
          const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
          const range = document.createRange();
          for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            for (let i = 0; i < node.length; i++) {
              if (node.data[i] === '\n') { rows.push([]); continue; }
              range.setStart(node, i);
              range.setEnd(node, i + 1);
              const r = range.getBoundingClientRect();
              rows[rows.length - 1].push([r.left, r.top, r.width, r.height]);
            }
          }
          if (rows[rows.length - 1].length === 0) rows.pop();
          out.arts.push({
            hidden: pre.closest('[aria-hidden="true"]') !== null,
            left: box.left, right: box.right, width: box.width,
            scrollWidth: pre.scrollWidth, clientWidth: pre.clientWidth,
            fontSize: parseFloat(getComputedStyle(pre).fontSize), rows,
          });
        }
        for (const table of document.querySelectorAll('table')) {
          const section = table.closest('section');
          out.tables.push({
            id: section?.getAttribute('aria-labelledby') ?? '',
            rows: [...table.tBodies[0].rows].map((tr) => [...tr.cells].map((td) => td.textContent)),
            right: table.getBoundingClientRect().right,
          });
        }
        return out;
      });
      check(outside.length === 0, `${where}: requests outside the site or to missing files: ${outside.join(' ')}`);
      check(facts.lang === 'en', `${where}: lang is "${facts.lang}"`);
      check(facts.scripts === 0, `${where}: ${facts.scripts} scripts`);
      check(facts.overflow <= 0, `${where}: ${facts.overflow} px of horizontal overflow`);
      check(facts.font, `${where}: the VGA font is loaded from the site`);
      check(facts.h1 === 1, `${where}: one h1`);
      check(facts.updated === data.generated, `${where}: "Updated" is the run's time (${facts.updated})`);
      for (const address of facts.addresses) {
        const file = address.startsWith('broken:') ? null : inSite(address, name);
        check(file !== null && existsSync(file) && statSync(file).isFile(), `${where}: ${address} resolves inside the site`);
      }
      if (facts.ogImage !== null) {
        check(facts.ogImage.startsWith(baseUrl) && existsSync(path.join(site, facts.ogImage.slice(baseUrl.length))),
              `${where}: og:image ${facts.ogImage} is an absolute address of a picture of the site`);
      }
      // The art: 80 cells a row, equally spaced, rows equally spaced, the
      // whole width inside the window and the pre (nothing cut off).
      for (const [n, art] of facts.arts.entries()) {
        const label = `${where}: art ${n + 1}`;
        check(art.hidden, `${label} is hidden from assistive technology`);
        check(Math.abs(x0_(art) - art.left) <= 0.05, `${label}: its first cell starts at its left edge (${x0_(art)}, ${art.left})`);
        check(art.left >= 0 && art.right <= facts.clientWidth + 0.5, `${label} lies inside the window (${art.left}..${art.right})`);
        check(art.scrollWidth <= art.clientWidth, `${label}: nothing cut off inside it`);
        const cell = art.width / 80;
        const cellHeight = art.fontSize;
        check(Math.abs(cell * 2 - cellHeight) < 0.01, `${label}: cells are half as wide as high (${cell} x ${cellHeight})`);
        if (width === 1280) check(cell === 8, `${label}: cells of 8 px on a wide screen, not ${cell}`);
        if (width === 1440) check(cell === 16, `${label}: cells of 16 px (a whole step up) on a wider one, not ${cell}`);
        if (width === 390) check(art.right - art.left <= 390 && cell < 8, `${label}: scaled down to the phone (${cell} px cells)`);
        // The step from the first cell to the last of the first row: every
        // cell of every row on it, and 80 of them the width of the box.
        const first = art.rows[0] ?? [];
        const x0 = first[0]?.[0];
        const y0 = first[0]?.[1];
        const step = first.length === 80 ? (first[79][0] - x0) / 79 : NaN;
        let bad = Math.abs(step - cell) <= 0.01 ? null : `a cell step of ${step}, the box's ${cell}`;
        art.rows.forEach((row, r) => {
          if (row.length !== 80 && !bad) bad = `row ${r + 1} has ${row.length} cells`;
          row.forEach(([x, y, w], c) => {
            if (bad) return;
            if (Math.abs(x - (x0 + c * step)) > 0.05) bad = `row ${r + 1} cell ${c + 1} at x ${x}, not ${x0 + c * step}`;
            else if (Math.abs(y - (y0 + r * cellHeight)) > 0.05) bad = `row ${r + 1} at y ${y}, not ${y0 + r * cellHeight}`;
            else if (Math.abs(w - step) > 0.05) bad = `row ${r + 1} cell ${c + 1} ${w} wide`;
          });
        });
        check(bad === null && art.rows.length > 0, `${label}: an 80-column grid of cells: ${bad}`);
      }
      // The tables say what TOP10.JSON says.
      for (const table of facts.tables) {
        const kind = table.id.replace(/-title$/, '');
        const list = data.lists.find((l) => l.kind === kind);
        check(list !== undefined, `${where}: table ${table.id} belongs to a list of TOP10.JSON`);
        if (!list) continue;
        const want = list.places.map((p) => [String(p.place), p.name, String(p.count), `${p.percent}%`]);
        check(JSON.stringify(table.rows) === JSON.stringify(want), `${where}: the ${kind} table ${JSON.stringify(table.rows)} equals TOP10.JSON`);
        check(table.right <= facts.clientWidth + 0.5, `${where}: the ${kind} table fits the width`);
        if (name === `${kind}.html`) {
          const top = list.places.filter((p) => !p.placeholder).slice(0, 3);
          check(top.every((p) => facts.ogDescription.includes(p.name)), `${where}: og:description names the top three`);
        }
      }
      if (name === 'index.html') check(facts.tables.length === data.lists.length, `${where}: a table for each list`);
      await page.addScriptTag({ content: axeSource });
      const result = await page.evaluate(async () => {
        const r = await window.axe.run(document, { resultTypes: ['violations'] });
        return r.violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join('; ')}`);
      });
      check(result.length === 0, `${where}: axe-core violations: ${result.join(' | ')}`);
      await page.close();
    }
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`site check: ${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
