// Builds the pages the program serves from the sources under ui/.
//
//   node tools/bundle-ui.mjs OUT_DIR [--dev] [--watch]
//
// Every script at a served path (app.js, wallet.js, worker.js, ...) becomes
// one file holding its whole module graph; the explorer's and the standalone
// wallet's scripts and the explorer's style sheet are written into their
// pages. What stays outside every bundle: the deployment settings the host
// writes per run (./deployment.js) and the vendored registry client
// (./vendor/...), which the program serves beside the pages.
//
// --dev keeps the code readable and writes source maps beside the scripts.
// --watch builds again whenever a file under ui/ changes.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const SOURCE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', 'ui');

// The scripts served at their own paths.
export const SCRIPT_ENTRIES = ['app.js', 'wallet.js', 'worker.js', 'p2p.js', 'firebase.js', 'node-network.js', 'charts.js'];
// Pages whose own scripts and style sheets are written into them.
const PAGES = ['index.html', 'nodeexplorer.html', 'nodexplorer.html', 'veltrane-wallet.html'];
// Copied as they are.
const STATIC_FILES = ['styles.css', 'manifest.web.json', 'veltrane-chain.json', 'veltrane-walletconnect.json',
  'assets/favicon.ico', 'assets/icon-192.png', 'assets/icon-512.png', 'assets/node-logo.svg.png'];

// Everything a build writes, relative to its folder: the program's own table entries.
export const BUILT_FILES = [...SCRIPT_ENTRIES, ...PAGES, ...STATIC_FILES];

// Imports that stay imports: the per-run settings and the vendored client,
// both served at the root beside every bundle.
const servedBeside = {
  name: 'served-beside',
  setup(build) {
    build.onResolve({ filter: /(^|\/)deployment\.js$/ }, () => ({ path: './deployment.js', external: true }));
    build.onResolve({ filter: /(^|\/)vendor\/[^/]+\.js$/ }, (args) => ({ path: `./vendor/${path.basename(args.path)}`, external: true }));
  },
};

function options(dev) {
  return {
    bundle: true,
    format: 'esm',
    target: ['es2022'],
    charset: 'utf8',
    legalComments: 'none',
    logLevel: 'silent',
    // Names are kept as written: stack traces in the runtime log stay readable.
    minifyWhitespace: !dev,
    minifySyntax: !dev,
    plugins: [servedBeside],
    write: false,
  };
}

// A module that resolves an address against its own (import.meta.url) would
// resolve it against the bundle's instead once bundled: refused at build time.
function ownAddressFree(text, what) {
  if (/\bimport\.meta\b/.test(text)) throw new Error(`${what}: a module uses import.meta, which names the bundle once bundled; resolve against document.baseURI`);
  return text;
}

async function bundleScript(out, entry, dev) {
  const result = await esbuild.build({
    ...options(dev),
    entryPoints: [path.join(SOURCE, entry)],
    outfile: path.join(out, entry),
    sourcemap: dev ? 'linked' : false,
  });
  return result.outputFiles.map((f) => ({ name: path.relative(out, f.path), text: f.path.endsWith('.js') ? ownAddressFree(f.text, entry) : f.contents }));
}

// A script written into a page: its text must not end the element early.
function inlineSafe(text, what) {
  if (/<\/script/i.test(text)) throw new Error(`${what}: the bundled script contains "</script"`);
  return text;
}

async function bundleInline(contents, what, dev) {
  const result = await esbuild.build({
    ...options(dev),
    stdin: { contents, resolveDir: SOURCE, sourcefile: what, loader: 'js' },
    sourcemap: dev ? 'inline' : false,
  });
  return ownAddressFree(inlineSafe(result.outputFiles[0].text, what), what);
}

async function buildPage(name, dev) {
  let html = fs.readFileSync(path.join(SOURCE, name), 'utf8');
  // <script type="module" src="./folder/x.js"></script>: a module from a folder, written in.
  for (const m of [...html.matchAll(/<script type="module" src="\.\/([^"]+)"><\/script>/g)]) {
    if (SCRIPT_ENTRIES.includes(m[1])) continue;
    const code = await bundleInline(`import './${m[1]}';`, `${name}: ${m[1]}`, dev);
    html = html.replace(m[0], () => `<script type="module">\n${code}</script>`);
  }
  // <script type="module">…imports…</script>: the page's own script with what it imports.
  for (const m of [...html.matchAll(/<script type="module">([\s\S]*?)<\/script>/g)]) {
    if (!/\bimport\b/.test(m[1])) continue;
    const code = await bundleInline(m[1], `${name}: inline script`, dev);
    html = html.replace(m[0], () => `<script type="module">\n${code}</script>`);
  }
  // <link rel="stylesheet" href="folder/x.css">: a page's own sheet, written in.
  for (const m of [...html.matchAll(/<link rel="stylesheet" href="(?:\.\/)?([^"]+\/[^"]+\.css)">/g)]) {
    const css = fs.readFileSync(path.join(SOURCE, m[1]), 'utf8');
    if (/<\/style/i.test(css)) throw new Error(`${name}: ${m[1]} contains "</style"`);
    html = html.replace(m[0], () => `<style>\n${css}</style>`);
  }
  return html;
}

// Writes a file whole or not at all: a server reading the folder meanwhile
// never sees half of it.
function put(out, name, data) {
  const file = path.join(out, name);
  const bytes = Buffer.from(data);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(`${file}.tmp`, bytes);
  fs.renameSync(`${file}.tmp`, file);
}

export async function buildPages(out, { dev = false } = {}) {
  const written = [];
  for (const entry of SCRIPT_ENTRIES) {
    for (const file of await bundleScript(out, entry, dev)) {
      put(out, file.name, file.text);
      written.push(file.name);
    }
  }
  for (const page of PAGES) {
    put(out, page, await buildPage(page, dev));
    written.push(page);
  }
  for (const file of STATIC_FILES) {
    put(out, file, fs.readFileSync(path.join(SOURCE, file)));
    written.push(file);
  }
  return written;
}

async function main(argv) {
  const out = argv.find((a) => !a.startsWith('--'));
  if (!out) {
    console.error('usage: node tools/bundle-ui.mjs OUT_DIR [--dev] [--watch]');
    process.exit(2);
  }
  const dev = argv.includes('--dev');
  const once = async () => {
    const started = Date.now();
    try {
      await buildPages(path.resolve(out), { dev });
      return `built the pages into ${out} in ${Date.now() - started} ms`;
    } catch (e) {
      return `the pages did not build: ${e.message}`;
    }
  };
  const first = await once();
  if (!argv.includes('--watch')) {
    if (first.startsWith('the pages did not build')) {
      console.error(first);
      process.exit(1);
    }
    return;
  }
  console.log(first);
  let timer = null;
  fs.watch(SOURCE, { recursive: true }, () => {
    clearTimeout(timer);
    timer = setTimeout(async () => console.log(await once()), 100);
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) await main(process.argv.slice(2));
