// What a page suite stands on, started by one call and stopped by one scope
// in reverse order: the outside services it asks for (the test network, the
// registry's test database, a local EVM node), one deployment file pointing
// the pages at them (every other service on a loopback port nothing serves),
// the pages (through the real bridge, or as a plain web site), a browser,
// and, when asked, the dashboard opened.
//
//   let f;
//   before(async () => { f = await pageFixture({ network: true, open: 'dashboard' }); });
//   after(() => f?.stop());
import { startEvmNode } from '../peers/evm/evm_node.mjs';
import { startNetwork } from '../peers/network/network_process.mjs';
import { startDatabase } from '../peers/registry/database_process.mjs';
import { desktopPages, intoDashboard, openBrowser, webPages } from '../ui/page_harness.mjs';
import { testSettings, writeDeployment } from '../ui/test_deployment.mjs';

// Things started, stopped in reverse order; a failing stop does not keep the
// others running, and the first failure is raised once all have stopped.
export class Scope {
  #stops = [];

  // Keeps `thing` and how to stop it; answers the thing.
  use(thing, stop) {
    this.#stops.push(() => stop(thing));
    return thing;
  }

  async close() {
    let failure = null;
    while (this.#stops.length) {
      try {
        await this.#stops.pop()();
      } catch (err) {
        failure ??= err;
      }
    }
    if (failure) throw failure;
  }
}

const argsOf = (option) => (option && typeof option === 'object' ? option.args ?? [] : []);

// network: true, or { args } for the test network's own options.
// database: true, or { seed: { path: value } } written before the pages start.
// evm: true to start a local EVM node. prepare(f): run once those are up and
// before the pages start, for services of the suite's own (kept in f.scope);
// it may answer more deployment settings. settings: more deployment settings
// (see testSettings). web: the pages as a web site instead of the bridge.
// bridgeArgs: more bridge options. viewport, clipboard (the page may use
// the clipboard), initScripts (run before the page's own, in every page).
// open: 'lock' (the page loaded, past its pre-load state), 'dashboard' (a
// wallet made or unlocked with 123456, into the dashboard) or nothing.
export async function pageFixture({
  network = false,
  database = false,
  evm = false,
  prepare,
  settings = {},
  web = false,
  bridgeArgs = [],
  viewport,
  clipboard = false,
  initScripts = [],
  open,
} = {}) {
  const scope = new Scope();
  const f = { scope, stop: () => scope.close() };
  try {
    if (network) f.network = scope.use(await startNetwork({ args: argsOf(network) }), (n) => n.stop());
    if (database) {
      f.db = scope.use(await startDatabase(), (d) => d.stop());
      for (const [at, value] of Object.entries(database.seed ?? {})) await f.db.put(at, value);
    }
    if (evm) f.evm = scope.use(await startEvmNode(), (e) => e.stop());
    const prepared = prepare ? await prepare(f) : {};
    const services = {
      ...(f.network ? { api: f.network.url } : {}),
      ...(f.db ? { databaseURL: f.db.databaseURL } : {}),
      ...(f.evm ? { evmRpc: f.evm.url } : {}),
      ...prepared,
      ...settings,
    };
    f.settings = testSettings(services);
    if (web) {
      f.pages = scope.use(await webPages({ settings: f.settings }), (p) => p.stop());
    } else {
      f.deployment = writeDeployment(services);
      f.pages = scope.use(await desktopPages({ args: ['--deployment', f.deployment, ...bridgeArgs] }), (p) => p.stop());
    }
    f.url = f.pages.url;
    f.ui = scope.use(await openBrowser(viewport), (ui) => ui.browser.close());
    f.page = f.ui.page;
    if (clipboard) await f.ui.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(f.url).origin });
    for (const script of initScripts) await f.ui.context.addInitScript(script);
    if (open === 'lock') {
      await f.page.goto(f.url);
      await f.page.waitForFunction(() => !document.body.classList.contains('app-preload'));
    } else if (open === 'dashboard') {
      await intoDashboard(f.page, f.url);
    }
    return f;
  } catch (err) {
    await scope.close().catch(() => {});
    throw err;
  }
}
