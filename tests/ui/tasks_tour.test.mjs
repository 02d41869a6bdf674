// Tasks, the first-run gate, the way in after the lock screen and the guided
// tour, in Chromium: through the real bridge against the test network, with
// no network at all, and in web mode where tasks are credited locally.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ACTION_NAMES } from '../../ui/view/actions.js';
import { actionsWithoutHandler, clearToasts, logMessages, pagesOnNetwork, stateOf, text } from './node_pages.mjs';
import { confirmPhrase, screenshotDir, settled, toasts, waitForToast } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const ABANDON = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const WINNER = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
const GATE_LABELS = ['Follow and engage on X', 'Follow on Instagram', 'Follow on TikTok', 'Subscribe on YouTube', 'Join Discord', 'Join Telegram'];
const TABS = ['overview', 'wallet', 'node', 'tasks', 'referral', 'settings'];
// Title, tab, target and the side the card goes on, per step.
const STEPS = [
  ['Navigation Sidebar', 'overview', 'appSidebar', 'right'], ['Dashboard Metrics', 'overview', 'overviewStatsCard', 'bottom'],
  ['Reward and Activity View', 'overview', 'nodeActivityCard', 'left'], ['Wallet Controls', 'wallet', 'walletActionsCard', 'left'],
  ['Send VELT', 'wallet', 'sendVeltCard', 'top'], ['Storage Node Controls', 'node', 'nodeStorageCard', 'right'],
  ['Runtime Log', 'node', 'nodeRuntimeCard', 'left'], ['Tasks and Education', 'tasks', 'tasksListCard', 'right'],
  ['Referral Activation', 'referral', 'referralActivationCard', 'right'], ['Help and Guide', 'settings', 'guideHelpCard', 'left'],
];

const close = (a, b, why) => assert.ok(Math.abs(a - b) < 1e-9, `${why}: ${a} is not ${b}`);
const shown = (page, id) => page.$eval(`#${id}`, (e) => !e.classList.contains('hidden') && getComputedStyle(e).display !== 'none');
const stored = (page, key) => page.evaluate((k) => pageStore.getItem(k), key);
const storedJson = async (page, key) => JSON.parse((await stored(page, key)) ?? 'null');
const ledger = (page) => page.evaluate(() => window.RewardLedger.get(window.state.address).filter((e) => e.type === 'task').map(({ source, amount }) => ({ source, amount })));
// The task's buttons (gate and tasks tab): [done, disabled] of each.
const marks = (page, id) => page.$$eval(`.task[data-task="${id}"]`, (bs) => bs.map((b) => [b.classList.contains('done'), b.disabled]));

async function createWallet(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  await page.type('#newPin', '123456');
  await page.type('#confirmPin', '123456');
  await page.click('#createWallet');
  await page.waitForFunction(() => document.getElementById('backupScreen').style.display === 'block');
  await confirmPhrase(page);
}

async function recover(page, phrase) {
  await page.click('#forgotPinLink');
  await page.fill('#recoverKey', phrase);
  await page.fill('#recoverPin', '123456');
  await page.click('#recoverWalletBtn');
  await page.click('.dialog-modal button:text-is("Confirm")');
}

async function logout(page) {
  await Promise.all([page.waitForNavigation(), page.evaluate(() => window.logout())]);
  await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
}

const dashboardShown = (page) => page.waitForFunction(() => document.getElementById('dashboard').style.display === 'flex');
const welcomeShown = (page) => page.waitForFunction(() => !document.getElementById('tourWelcome').classList.contains('hidden'));

// The tour's card and its target now, once the step's highlight is in place.
async function tourAt(page, index) {
  const [, tab, target] = STEPS[index];
  await page.waitForFunction(
    ([progress, tab]) => document.getElementById('walkProgress').textContent === progress
      && document.querySelector('.tab.active')?.id === tab && !document.body.classList.contains('tab-switching')
      && document.getElementById('walkCard').dataset.placement !== undefined,
    [`${index + 1} / 10`, tab],
  );
  await page.waitForFunction((id) => document.getElementById(id)?.classList.contains('tour-target') ?? true, target);
  await page.waitForTimeout(700); // the smooth scroll to the target settles
  return page.evaluate((id) => {
    const box = (el) => el.getBoundingClientRect().toJSON();
    const card = document.getElementById('walkCard');
    return {
      title: document.getElementById('walkTitle').textContent,
      action: document.getElementById('walkActionBtn').textContent,
      back: document.getElementById('walkBackBtn').disabled,
      targets: [...document.querySelectorAll('.tour-target')].map((e) => e.id),
      placement: card.dataset.placement,
      card: box(card),
      target: document.getElementById(id) ? box(document.getElementById(id)) : null,
      view: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    };
  }, target);
}

describe('tasks and the first-run gate against the test network', () => {
  let env, ui, page, address;

  before(async () => {
    env = await pagesOnNetwork();
    ui = env.ui;
    page = ui.page;
    await createWallet(page, env.pages.url);
    await page.waitForFunction(() => !document.getElementById('onboardingGate').classList.contains('hidden'));
    address = await page.evaluate(() => window.state.address);
  });
  after(async () => {
    await env?.stop();
  });

  test('a new wallet meets the gate: a lesson opened keeps it shut, an onboarding task opened opens it', async () => {
    assert.deepEqual(await Promise.all(['lockScreen', 'dashboard'].map((id) => page.$eval(`#${id}`, (e) => e.style.display))), ['none', 'none']);
    assert.deepEqual(await page.$$eval('#onboardingTasks .task', (t) => t.map((x) => x.textContent)), GATE_LABELS);
    assert.equal(await page.$eval('#continueBtn', (b) => b.disabled), true);
    assert.equal(await text(page, '#onboardingStatus'), 'Open one task and confirm it here to continue.');
    await page.evaluate(() => window.finishOnboarding());
    assert.equal(await text(page, '.dialog-modal .dialog-message'), 'Open or complete at least one onboarding task');
    await clearToasts(page);
    assert.equal(await shown(page, 'onboardingGate'), true);

    await page.evaluate(() => window.runTask('learn_blockchain'));
    assert.equal(await page.$eval('#continueBtn', (b) => b.disabled), true, 'a lesson does not open the gate');
    await page.evaluate(() => window.closeTaskWebview());

    await page.click('#onboardingTasks .task >> nth=0');
    assert.equal(await page.$eval('#continueBtn', (b) => b.disabled), false);
    assert.equal(await text(page, '#onboardingStatus'),
      'Task opened: Follow Veltrane on X. After finishing in your browser, click "I completed this task" here.');
    assert.deepEqual(Object.keys(await storedJson(page, `task_attempts::${address}`)), ['learn_blockchain', 'follow_x']);
    // The panel shows on the gate, where its button is asked for.
    assert.equal(await page.$eval('#taskWebview', (p) => p.parentElement.id), 'onboardingTaskSlot');
    assert.equal(await shown(page, 'taskWebview'), true);
    assert.equal(await text(page, '#taskWebviewTitle'), 'Follow Veltrane on X');
    // The panel's frame gets its page a moment after it is made: the locator waits for it.
    const frame = page.frameLocator('#taskWebviewFrame');
    assert.equal(await frame.locator('h2').textContent(), 'Follow Veltrane on X');
    assert.equal(await frame.locator('a').evaluate((a) => a.href), 'https://x.com/veltrane');
    assert.ok((await logMessages(page)).includes('Opened task view for Follow Veltrane on X'));
    await page.waitForFunction(() => true);
    assert.ok(env.pages.bridge.stderr().includes(JSON.stringify({ opened: 'url', target: 'https://x.com/veltrane' })), env.pages.bridge.stderr());
  });

  test('confirming syncs the task with the network and credits it once; a second completion credits nothing', async () => {
    await page.dblclick('#taskWebview button:has-text("I completed this task")');
    await page.waitForFunction(() => document.getElementById('onboardingStatus').textContent === 'Task confirmed. You can continue to the dashboard now.');
    await page.waitForTimeout(300);
    assert.ok(env.networkState().tasks[address].follow_x > 0, 'the network has it');
    close((await stateOf(page, 'balance')).balance, 1.1, 'balance');
    close((await stateOf(page, 'earned')).earned, 0.1, 'earned');
    assert.deepEqual(await ledger(page), [{ source: 'task:follow_x', amount: 0.1 }]);
    assert.equal((await toasts(page)).filter((t) => t.text === 'Follow Veltrane on X completed').length, 1);
    assert.deepEqual(await marks(page, 'follow_x'), [[true, true], [true, true]], 'done on the gate and in the tasks tab');
    assert.equal(await shown(page, 'taskWebview'), false);
    const record = (await storedJson(page, `tasks::${address}`)).follow_x;
    assert.deepEqual(record, { completed: true, rewarded: true, timestamp: env.networkState().tasks[address].follow_x });

    // A completed task's button does nothing.
    await page.evaluate(() => window.runTask('follow_x', document.querySelector('.task[data-task="follow_x"]')));
    assert.equal(await shown(page, 'taskWebview'), false);

    // The local record lost (another device, a cleared store): the network
    // answers "already completed" and nothing is credited again.
    await clearToasts(page);
    await page.evaluate((a) => { pageStore.removeItem(`tasks::${a}`); window.rehydrateTasksUI(); }, address);
    assert.deepEqual(await marks(page, 'follow_x'), [[false, false], [false, false]]);
    await page.click('#onboardingTasks .task >> nth=0');
    await page.click('#taskWebview button:has-text("I completed this task")');
    await page.waitForFunction(() => document.getElementById('onboardingStatus').textContent === 'Task confirmed. You can continue to the dashboard now.');
    assert.deepEqual(await marks(page, 'follow_x'), [[true, true], [true, true]]);
    close((await stateOf(page, 'balance')).balance, 1.1, 'no second credit');
    assert.deepEqual(await ledger(page), [{ source: 'task:follow_x', amount: 0.1 }]);
    assert.deepEqual((await toasts(page)).map((t) => t.text), []);
    assert.equal(await stored(page, `backend_reward_credit::task::testnet::${address}`), '0.1');
  });

  test('the task sync takes the network\'s list: a task done elsewhere is credited, a network without any clears them', async () => {
    assert.equal((await env.network.post('/api/tasks', { wallet: address, taskId: 'learn_node', network: 'testnet' })).status, 200);
    await page.evaluate(() => window.syncTasksFromBackend());
    assert.deepEqual(Object.keys(await storedJson(page, `tasks::${address}`)).sort(), ['follow_x', 'learn_node']);
    assert.deepEqual(await marks(page, 'learn_node'), [[true, true]]);
    close((await stateOf(page, 'balance')).balance, 1.25, 'the new total credited');
    assert.deepEqual((await ledger(page)).at(-1), { source: 'backend_tasks', amount: 0.15 });

    // The other network knows none of them: its sync clears the local marks,
    // credits nothing; back on the first, they return.
    await page.evaluate(() => window.switchNetwork());
    await page.waitForFunction(() => !document.querySelector('.task[data-task="follow_x"]').classList.contains('done'));
    assert.deepEqual(await storedJson(page, `tasks::${address}`), {});
    assert.equal(await page.$eval('#continueBtn', (b) => b.disabled), false, 'the task stays opened');
    await page.evaluate(() => window.switchNetwork());
    await page.waitForFunction(() => document.querySelector('.task[data-task="learn_node"]').classList.contains('done'));
    close((await stateOf(page, 'balance')).balance, 1.25, 'nothing credited twice');
    assert.equal((await ledger(page)).length, 2);
    await clearToasts(page);
  });

  test('the way in: gate, welcome prompt, dashboard; afterwards straight to the dashboard', async () => {
    await page.click('#continueBtn');
    await welcomeShown(page);
    assert.equal(await stored(page, 'onboarding_done'), 'true');
    assert.equal(await shown(page, 'onboardingGate'), false);
    assert.equal(await page.evaluate(() => document.body.classList.contains('tour-modal-open')), true);
    await page.click('#dismissTourWelcomeBtn');
    await dashboardShown(page);
    assert.equal(await stored(page, `tour_prompt_seen::${address}`), 'true');
    assert.equal(await page.evaluate(() => document.body.classList.contains('tour-modal-open')), false);
    assert.equal(await shown(page, 'walkthrough'), false, 'no tour without asking');
    assert.equal(await page.$eval('#taskWebview', (p) => p.closest('.tab')?.id), 'tasks', 'the panel is back in the tasks tab');

    await page.reload();
    await page.waitForFunction(() => document.getElementById('login').style.display === 'block');
    await page.evaluate(() => {
      window.__screens = [];
      new MutationObserver(() => {
        for (const id of ['onboardingGate', 'tourWelcome']) if (!document.getElementById(id).classList.contains('hidden')) window.__screens.push(id);
      }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });
    });
    await page.click('#pinPad .pin-box >> nth=0');
    await page.keyboard.type('123456');
    await dashboardShown(page);
    assert.deepEqual(await page.evaluate(() => window.__screens), []);
    await page.waitForFunction(() => document.querySelector('.task[data-task="follow_x"]').classList.contains('done'));
  });

  test('the tour: ten steps across the tabs, Back disabled on the first, badges, a missing target centres the card', async () => {
    // Another wallet on this computer: the gate is passed, the prompt is new.
    await logout(page);
    await recover(page, ABANDON);
    await welcomeShown(page);
    await page.click('#acceptTourWelcomeBtn');
    await dashboardShown(page);

    for (let i = 0; i < STEPS.length; i++) {
      if (i === 2) await page.evaluate(() => { document.getElementById('nodeActivityCard').id = 'nodeActivityCardAway'; });
      const at = await tourAt(page, i);
      const [title, , target] = STEPS[i];
      assert.equal(at.title, title);
      assert.equal(at.back, i === 0, `step ${i + 1}: Back`);
      assert.equal(at.action, i === 9 ? 'Finish Tour' : 'Next');
      const inside = at.card.left >= 15.5 && at.card.top >= 15.5 && at.card.right <= at.view.width - 15.5 && at.card.bottom <= at.view.height - 15.5;
      assert.ok(inside, `step ${i + 1}: the card is inside the window ${JSON.stringify(at)}`);
      if (i === 2) {
        // No target: the card in the middle of the window, nothing highlighted.
        assert.deepEqual(at.targets, []);
        assert.equal(at.placement, 'center');
        assert.ok(Math.abs(at.card.left + at.card.width / 2 - at.view.width / 2) <= 1, JSON.stringify(at));
        await page.evaluate(() => { document.getElementById('nodeActivityCardAway').id = 'nodeActivityCard'; });
      } else {
        assert.deepEqual(at.targets, [target], `step ${i + 1}`);
        // Beside the target, never over it: on the step's side where that leaves it free.
        const { card, target: t } = at;
        const covers = card.left < t.right && card.right > t.left && card.top < t.bottom && card.bottom > t.top;
        assert.equal(covers, false, `step ${i + 1}: the card covers its target ${JSON.stringify(at)}`);
        assert.ok(['right', 'left', 'top', 'bottom'].includes(at.placement), `step ${i + 1}: ${at.placement}`);
      }
      if (i === 0) {
        assert.equal(at.placement, 'right', 'the card right of the sidebar');
        // Back on the first step stays there.
        await page.evaluate(() => document.getElementById('walkBackBtn').click());
        assert.equal(await text(page, '#walkProgress'), '1 / 10');
      }
      if (i === 1) {
        assert.equal(at.placement, 'bottom');
        await page.click('#walkBackBtn');
        await tourAt(page, 0);
        await page.click('#walkActionBtn');
        await tourAt(page, 1);
      }
      const badges = await page.$$eval('#primaryNav .nav.tour-complete', (b) => b.map((x) => x.id));
      assert.deepEqual(badges, i === 0 ? [] : ['navOverview', 'navWallet', 'navNode', 'navTasks', 'navReferral', 'navSettings'].slice(0, new Set(STEPS.slice(0, i).map((s) => s[1])).size));
      await page.click('#walkActionBtn');
    }
    await page.waitForFunction(() => document.getElementById('walkthrough').classList.contains('hidden'));
    assert.deepEqual(await page.$$eval('.tour-target', (t) => t.length), 0);
    const wallet = await page.evaluate(() => window.state.address);
    assert.deepEqual(
      await Promise.all(['walkthrough_done', `tour_prompt_seen::${wallet}`, `walkthrough_step::${wallet}`].map((k) => stored(page, k))),
      ['true', 'true', '10'],
    );
    assert.deepEqual(await storedJson(page, `walkthrough_done_sections::${wallet}`), TABS);
    assert.equal(await page.$$eval('#primaryNav .nav.tour-complete', (b) => b.length), 6);
    assert.equal(await page.$eval('#navTasks', (b) => getComputedStyle(b, '::after').content), '"Done"');
  });

  test('"View Guide" and "Open Software Guide" start again at step 1; a tour finished is offered to no wallet', async () => {
    for (const [tab, button] of [['overview', '#overviewGuideBtn'], ['settings', '#settingsGuideBtn']]) {
      await page.evaluate((t) => window.showTab(t), tab);
      await settled(page);
      await page.click(button);
      await tourAt(page, 0);
      assert.equal(await stored(page, `walkthrough_step::${await page.evaluate(() => window.state.address)}`), '0');
      await page.click('#walkSkipBtn');
      await page.waitForFunction(() => document.getElementById('walkthrough').classList.contains('hidden'));
    }
    await logout(page);
    await recover(page, WINNER);
    await dashboardShown(page);
    assert.equal(await shown(page, 'tourWelcome'), false);
    assert.equal(await shown(page, 'walkthrough'), false);
  });
});

describe('tasks with the network out of reach', () => {
  let f, pages, page;

  before(async () => {
    f = await pageFixture({ open: 'dashboard' }); // opens the first onboarding task on the gate
    ({ pages, page } = f);
    await page.evaluate(() => window.showTab('tasks'));
    await settled(page);
  });
  after(() => f?.stop());

  test('a completion the server cannot verify leaves the task open and the gate passed; the panel\'s buttons', async () => {
    assert.equal(await text(page, '#taskWebviewTitle'), 'Follow Veltrane on X');
    await page.click('#taskWebview button:has-text("I completed this task")');
    await waitForToast(page, 'Unable to verify task with server');
    assert.deepEqual(await marks(page, 'follow_x'), [[false, false], [false, false]]);
    assert.equal(await shown(page, 'taskWebview'), true, 'the panel stays for another try');
    assert.equal(await page.$eval('#continueBtn', (b) => b.disabled), false, 'the attempt still counts');

    await page.click('#taskWebview button:has-text("Open Task Link")');
    await page.waitForFunction(() => document.getElementById('logs').textContent.includes('Opened task link for Follow Veltrane on X'));
    assert.equal(pages.bridge.stderr().split(JSON.stringify({ opened: 'url', target: 'https://x.com/veltrane' })).length - 1, 2);

    // Another task replaces the open one.
    await page.click('.tasks-card .task[data-task="learn_storage"]');
    assert.equal(await text(page, '#taskWebviewTitle'), 'Learn Distributed Storage Basics');
    await page.frameLocator('#taskWebviewFrame').locator('a[href="https://en.wikipedia.org/wiki/Distributed_storage"]').waitFor();

    await page.click('#taskWebview button:has-text("Close")');
    assert.equal(await shown(page, 'taskWebview'), false);
    await clearToasts(page);
    await page.evaluate(() => window.openActiveTaskExternal());
    await waitForToast(page, 'No active task link');
    await page.evaluate(() => window.confirmTaskDone());
    assert.equal((await toasts(page)).length, 1, 'confirming without a task does nothing');
  });

  test('every action of the dispatcher table reaches a handler of its own, none the not-available notice', async () => {
    for (const name of ['runTask', 'closeTaskWebview', 'confirmTaskDone', 'openActiveTaskExternal', 'finishOnboarding', 'walkthrough_steps', 'restartWalkthrough'])
      assert.ok(ACTION_NAMES.includes(name), name);
    assert.deepEqual(await actionsWithoutHandler(page), []);
  });
});

describe('tasks in web mode, credited locally', () => {
  let f, pages, page;

  before(async () => {
    f = await pageFixture({ web: true });
    ({ pages, page } = f);
    await createWallet(page, pages.url);
    await welcomeShown(page);
  });
  after(() => f?.stop());

  test('without the API the gate passes by itself, and a task is credited by the engine\'s formula', async () => {
    assert.equal(await stored(page, 'onboarding_done'), 'true');
    assert.equal(await shown(page, 'onboardingGate'), false);
    await page.click('#dismissTourWelcomeBtn');
    await dashboardShown(page);
    assert.equal(await page.evaluate(() => { window.checkOnboardingUnlock(); return document.getElementById('onboardingStatus').textContent; }),
      'Desktop local mode detected. You can continue to the dashboard.');

    await page.evaluate(() => window.showTab('tasks'));
    await settled(page);
    await page.click('.tasks-card .task[data-task="learn_blockchain"]');
    await page.click('#taskWebview button:has-text("I completed this task")');
    await waitForToast(page, 'Learn Basic Blockchain completed in local desktop mode');
    // Granted without the network: pending, shown apart from the balance.
    const s = await stateOf(page, 'balance', 'earned', 'claimable', 'pendingCredit');
    assert.deepEqual([s.balance, s.earned, s.claimable, s.pendingCredit], [1, 0, 0, 0.15]);
    assert.equal(await page.$eval('#walletPendingDetail', (e) => e.textContent), '+0.15 VELT pending, not confirmed by the network');
    assert.deepEqual(await ledger(page), [{ source: 'learn_blockchain', amount: 0.15 }]);
    assert.deepEqual(await marks(page, 'learn_blockchain'), [[true, true]]);
  });
});

describe('the way in and the tasks tab, as they look', () => {
  let env, ui, page;

  before(async () => {
    fs.mkdirSync(screenshotDir, { recursive: true });
    env = await pagesOnNetwork();
    ui = env.ui;
    page = ui.page;
  });
  after(async () => {
    await env?.stop();
  });

  // Both window sizes, and the card of the tour inside the window at each.
  // The task panel's page is drawn in a process of its own: it is given time to show.
  async function capture(name, check, settle = 400) {
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(settle);
      if (check) await check(width);
      await page.screenshot({ path: path.join(screenshotDir, `${name}-${width}x${height}.png`) });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  }

  test('gate, task panel, welcome prompt, tour steps and the tasks tab at 1200×800 and 800×900', async () => {
    await createWallet(page, env.pages.url);
    await page.waitForFunction(() => !document.getElementById('onboardingGate').classList.contains('hidden'));
    await capture('onboarding-gate');
    await page.click('#onboardingTasks .task >> nth=1');
    await page.waitForTimeout(300);
    await capture('onboarding-gate-task', null, 1500);
    await page.click('#taskWebview button:has-text("I completed this task")');
    await waitForToast(page, 'Follow on Instagram completed');
    await page.click('#continueBtn');
    await welcomeShown(page);
    await capture('tour-welcome');
    await page.click('#acceptTourWelcomeBtn');
    await dashboardShown(page);
    await tourAt(page, 0);
    await capture('tour-step-1', async (width) => {
      // Narrow: the sidebar slides in for the step about it.
      if (width === 800) await page.waitForFunction(() => document.getElementById('appSidebar').classList.contains('open'));
    });
    for (let i = 0; i < 4; i++) await page.click('#walkActionBtn');
    await tourAt(page, 4);
    await capture('tour-step-5');
    // Steps 6 to 10 at both sizes: the card never covers its target.
    const coversTarget = () => page.evaluate(() => {
      const card = document.getElementById('walkCard').getBoundingClientRect();
      const target = document.querySelector('.tour-target')?.getBoundingClientRect();
      return !!target && card.left < target.right && card.right > target.left && card.top < target.bottom && card.bottom > target.top;
    });
    for (let i = 5; i < 10; i++) {
      await page.click('#walkActionBtn');
      await tourAt(page, i);
      await capture(`tour-step-${i + 1}`, async (width) => {
        await page.waitForTimeout(700);
        assert.equal(await coversTarget(), false, `step ${i + 1} at ${width} px: the card covers its target`);
      });
    }
    // Escape closes the tour as Skip does.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('walkthrough').classList.contains('hidden'));
    assert.equal(await page.evaluate(() => pageStore.getItem('walkthrough_done')), 'true');
    await page.evaluate(() => window.showTab('tasks'));
    await settled(page);
    await page.click('.tasks-card .task[data-task="learn_security"]');
    await capture('tasks-tab', null, 1500);
    assert.deepEqual(ui.errors, []);
  });
});
