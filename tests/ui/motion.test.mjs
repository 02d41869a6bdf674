// The lock screen's decorative motion in Chromium, through the real bridge:
// it moves only what the compositor moves (no repaint per frame), stops
// while the page is hidden or the window has long been unfocused, and is not
// there at all for those who ask for reduced motion. Repaints, frames and
// timers are counted from a DevTools trace.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { screenshotDir } from './page_harness.mjs';
import { pageFixture } from '../support/page_fixture.mjs';

const UNFOCUSED_PAUSE_MS = 30_000;
const INPUT_IDLE_PAUSE_MS = 30_000;
// Properties the compositor animates without painting.
const COMPOSITED = new Set(['transform', 'translate', 'rotate', 'scale', 'opacity']);
const TRACED = { Paint: 'paints', DrawFrame: 'frames', TimerFire: 'timers', FireAnimationFrame: 'animationFrames' };

// Every animation on the page now, with the properties its keyframes set.
function animations(page) {
  return page.evaluate(() =>
    document.getAnimations().map((a) => ({
      name: a.animationName,
      target: a.effect.target.className,
      state: a.playState,
      endless: a.effect.getTiming().iterations === Infinity,
      properties: [...new Set(a.effect.getKeyframes().flatMap(Object.keys))].filter(
        (k) => !['offset', 'computedOffset', 'easing', 'composite'].includes(k),
      ),
    })),
  );
}

const endless = async (page) => (await animations(page)).filter((a) => a.endless);
const paused = (page) => page.evaluate(() => document.documentElement.classList.contains('motion-paused'));

// What the page's renderer does over `ms`: paints, compositor frames drawn,
// timers fired and animation frame callbacks run.
async function traceCounts(cdp, ms) {
  const events = [];
  const collect = (e) => events.push(...e.value);
  cdp.on('Tracing.dataCollected', collect);
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    categories: 'devtools.timeline,disabled-by-default-devtools.timeline.frame',
    transferMode: 'ReportEvents',
  });
  await new Promise((resolve) => setTimeout(resolve, ms));
  await cdp.send('Tracing.end');
  await complete;
  cdp.off('Tracing.dataCollected', collect);
  const counts = Object.fromEntries(Object.values(TRACED).map((k) => [k, 0]));
  for (const e of events) if (TRACED[e.name] && e.ph !== 'E') counts[TRACED[e.name]] += 1;
  return counts;
}

// Headless Chromium keeps every page visible: neither a tab opened over it
// nor a minimised window changes document.visibilityState. The page is
// hidden here the way it sees a hidden window: the two fields and the event.
async function setHidden(page, hidden) {
  await page.evaluate((hidden) => {
    if (hidden) {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    } else {
      delete document.visibilityState;
      delete document.hidden;
    }
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// The page's clock, standing still from the start: time passes only by
// runFor, so a busy machine cannot move the 30 s on.
async function stoppedClock(page) {
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000);
}

async function openLockScreen(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => !document.body.classList.contains('app-preload'));
  await page.evaluate(() => document.fonts.ready);
  // Let the boot's own paints settle before anything is counted.
  await page.waitForTimeout(300);
}

// How many pixels of two PNG pictures differ visibly (by more than 8 in a
// channel), counted by the browser.
async function pixelDifference(page, a, b) {
  return page.evaluate(
    async ([a, b]) => {
      const pixels = async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        const canvas = new OffscreenCanvas(img.width, img.height);
        const ctx = canvas.getContext('2d');
        ctx.drawImage(img, 0, 0);
        return ctx.getImageData(0, 0, img.width, img.height).data;
      };
      const [pa, pb] = await Promise.all([pixels(a), pixels(b)]);
      if (pa.length !== pb.length) return Infinity;
      let differing = 0;
      for (let i = 0; i < pa.length; i += 4) {
        const d = Math.max(Math.abs(pa[i] - pb[i]), Math.abs(pa[i + 1] - pb[i + 1]), Math.abs(pa[i + 2] - pb[i + 2]));
        if (d > 8) differing += 1;
      }
      return differing;
    },
    [a, b].map((buf) => `data:image/png;base64,${buf.toString('base64')}`),
  );
}

describe('decorative motion on the lock screen', () => {
  let f, pages, ui, cdp;
  before(async () => {
    f = await pageFixture();
    ({ pages, ui } = f);
    cdp = await ui.context.newCDPSession(ui.page);
    await openLockScreen(ui.page, pages.url);
  });
  after(() => f?.stop());

  test('the globe and orbits move only composited properties and repaint nothing while they move', async () => {
    const { page } = ui;
    const all = await animations(page);
    const moving = all.filter((a) => a.endless);
    assert.deepEqual(moving.map((a) => a.target).sort(), ['globe-grid', 'orbit orbit-1', 'orbit orbit-2', 'orbit orbit-3']);
    for (const a of all) {
      assert.equal(a.state, 'running', `${a.name} on ${a.target}`);
      const painted = a.properties.filter((p) => !COMPOSITED.has(p));
      assert.deepEqual(painted, [], `${a.name} on ${a.target} animates ${painted} (repainted every frame)`);
    }

    const counts = await traceCounts(cdp, 2000);
    assert.ok(counts.frames > 0, 'the globe is moving: the compositor draws frames');
    assert.equal(counts.paints, 0, `no repaint while it moves: ${JSON.stringify(counts)}`);

    fs.mkdirSync(screenshotDir, { recursive: true });
    for (const [width, height] of [[1200, 800], [800, 900]]) {
      await page.setViewportSize({ width, height });
      await page.screenshot({ path: path.join(screenshotDir, `motion-lock-${width}x${height}.png`) });
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  test('the spinning grid covers the globe throughout and its loop has no seam', async () => {
    const { page } = ui;
    // Everything stopped at its start, the grid at `gridMs` into its loop
    // ("last": its last moment); whether the grid's layer covers the whole
    // globe there, and how far it has slid.
    const stopAt = (gridMs) =>
      page.evaluate((gridMs) => {
        let duration = 0;
        for (const a of document.getAnimations()) {
          a.pause();
          const isGrid = a.effect.target.classList.contains('globe-grid');
          if (isGrid) duration = a.effect.getTiming().duration;
          a.currentTime = !isGrid ? 0 : gridMs === 'last' ? duration - 1 : gridMs;
        }
        const globe = document.querySelector('.globe').getBoundingClientRect();
        const gridEl = document.querySelector('.globe-grid');
        const grid = gridEl.getBoundingClientRect();
        return {
          covered: grid.left <= globe.left && grid.right >= globe.right && grid.top <= globe.top && grid.bottom >= globe.bottom,
          slid: new DOMMatrix(getComputedStyle(gridEl).transform).e,
          duration,
        };
      }, gridMs);
    const shot = () => page.locator('.hero-globe').screenshot();
    try {
      const start = await stopAt(0);
      assert.equal(start.covered, true, 'covered at the start of the loop');
      const first = await shot();
      // The pattern repeats every cell (20 px): a tenth of the loop looks like its start.
      const oneCell = await stopAt(start.duration / 10 + 1);
      assert.equal(oneCell.slid, 20);
      assert.equal(await pixelDifference(page, first, await shot()), 0, 'one cell on, the grid looks as at the start');
      // The grid moves in equal steps, and the step from the loop's last
      // moment back to its start is one of them: ten cells, no jump.
      const last = await stopAt('last');
      assert.equal(last.covered, true, 'covered at the end of the loop');
      const step = (await stopAt(start.duration / 70 + 1)).slid;
      assert.ok(step > 0 && step < 5, `a step of ${step} px`);
      assert.ok(Math.abs(200 - last.slid - step) < 0.01, `the last step ends at ${last.slid} + ${step} px, not 200`);
    } finally {
      // Animations once driven from script no longer follow the style sheet.
      await openLockScreen(page, pages.url);
    }
  });

  test('hidden: every endless animation is paused, no frame is drawn and no timer runs; shown: it moves on', async () => {
    const { page } = ui;
    await setHidden(page, true);
    assert.equal(await paused(page), true);
    for (const a of await endless(page)) assert.equal(a.state, 'paused', `${a.name} on ${a.target}`);
    // Every rule of the style sheets that animates without end is paused too,
    // whatever screen its elements are on.
    const unpaused = await page.evaluate(() => {
      const found = [];
      for (const sheet of document.styleSheets) {
        const walk = (rules) => {
          for (const rule of rules) {
            if (rule.cssRules) walk(rule.cssRules);
            if (!rule.style?.animationIterationCount?.includes('infinite')) continue;
            for (const el of document.querySelectorAll(rule.selectorText)) {
              if (getComputedStyle(el).animationPlayState !== 'paused') found.push(`${rule.selectorText}: ${el.className}`);
            }
          }
        };
        walk(sheet.cssRules);
      }
      return found;
    });
    assert.deepEqual(unpaused, []);
    const stoodAt = await page.evaluate(() => document.getAnimations().map((a) => a.currentTime));

    await page.waitForTimeout(300); // the pause reaches the compositor
    const counts = await traceCounts(cdp, 2000);
    assert.deepEqual(counts, { paints: 0, frames: 0, timers: 0, animationFrames: 0 });

    await setHidden(page, false);
    assert.equal(await paused(page), false);
    for (const a of await endless(page)) assert.equal(a.state, 'running', `${a.name} on ${a.target}`);
    await page.waitForTimeout(300);
    const afterShown = await page.evaluate(() => document.getAnimations().map((a) => a.currentTime));
    afterShown.forEach((t, i) => assert.ok(t > stoodAt[i], `animation ${i} goes on from where it stood`));
  });

  test('unfocused: the motion goes on for 30 s, then pauses until the window is focused or shown again', async () => {
    // A second tab of the same window takes the focus for real; the page's
    // clock is Playwright's, so the 30 s pass at once.
    const { context, page: otherTab } = ui;
    const page = await context.newPage();
    try {
      await stoppedClock(page);
      const pageCdp = await context.newCDPSession(page);
      await openLockScreen(page, pages.url);
      // Playwright makes every page believe it has the focus; this one is
      // to learn the truth.
      await pageCdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
      const unfocusedFor = async (ms) => {
        await otherTab.bringToFront();
        await page.clock.runFor(ms);
      };
      const steps = [
        ['the other tab is brought to the front', () => otherTab.bringToFront(), false],
        ['29 s unfocused', () => page.clock.runFor(UNFOCUSED_PAUSE_MS - 1000), false],
        ['30 s unfocused', () => page.clock.runFor(1000), true],
        ['still unfocused much later', () => page.clock.runFor(5 * 60_000), true],
        ['focused', () => page.bringToFront(), false],
        ['20 s unfocused', () => unfocusedFor(20_000), false],
        ['focused again before 30 s', () => page.bringToFront(), false],
        ['a new spell of 20 s unfocused: the first one does not count', () => unfocusedFor(20_000), false],
        ['30 s into that spell', () => page.clock.runFor(10_000), true],
        ['hidden', () => setHidden(page, true), true],
        ['shown again, still unfocused', () => setHidden(page, false), false],
        ['29 s after being shown', () => page.clock.runFor(UNFOCUSED_PAUSE_MS - 1000), false],
        ['30 s after being shown', () => page.clock.runFor(1000), true],
      ];
      for (const [when, act, expectPaused] of steps) {
        await act();
        await page.waitForTimeout(50);
        assert.equal(await paused(page), expectPaused, when);
        const states = new Set((await endless(page)).map((a) => a.state));
        assert.deepEqual([...states], [expectPaused ? 'paused' : 'running'], when);
      }
    } finally {
      await page.close();
    }
  });

  test('a window that opens unfocused pauses after 30 s', async () => {
    const { context, page: otherTab } = ui;
    const page = await context.newPage();
    try {
      await stoppedClock(page);
      const pageCdp = await context.newCDPSession(page);
      await otherTab.bringToFront();
      // Playwright turns its focus emulation back on with every new
      // document, so it is turned off while the page's script is on its way.
      await page.route('**/app.js', async (route) => {
        await pageCdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
        await route.continue();
      });
      await openLockScreen(page, pages.url);
      assert.equal(await page.evaluate(() => document.hasFocus()), false);
      await page.clock.runFor(UNFOCUSED_PAUSE_MS - 1000);
      assert.equal(await paused(page), false);
      await page.clock.runFor(1000);
      assert.equal(await paused(page), true);
    } finally {
      await page.close();
    }
  });

  test('no input for 30 s pauses a focused, shown window; the pointer or a key brings the motion back', async () => {
    const page = await ui.context.newPage();
    try {
      await stoppedClock(page);
      await openLockScreen(page, pages.url);
      assert.equal(await page.evaluate(() => document.hasFocus()), true);
      const steps = [
        ['29 s without input', () => page.clock.runFor(INPUT_IDLE_PAUSE_MS - 1000), false],
        ['30 s without input', () => page.clock.runFor(1000), true],
        ['the pointer moves', () => page.mouse.move(200, 200), false],
        ['20 s later a key is pressed', async () => { await page.clock.runFor(20_000); await page.keyboard.press('Shift'); }, false],
        ['29 s after the key', () => page.clock.runFor(INPUT_IDLE_PAUSE_MS - 1000), false],
        ['30 s after the key', () => page.clock.runFor(1000), true],
        ['hidden and shown again', async () => { await setHidden(page, true); await setHidden(page, false); }, false],
        ['30 s after being shown', () => page.clock.runFor(INPUT_IDLE_PAUSE_MS), true],
      ];
      for (const [when, act, expectPaused] of steps) {
        await act();
        await page.waitForTimeout(50);
        assert.equal(await paused(page), expectPaused, when);
      }
    } finally {
      await page.close();
    }
  });

  test('reduced motion: no animation at all and no frame drawn, the globe still shown; back again when the wish is gone', async () => {
    const { page } = ui;
    await page.emulateMedia({ reducedMotion: 'reduce' });
    try {
      await openLockScreen(page, pages.url);
      assert.deepEqual(await animations(page), []);
      const counts = await traceCounts(cdp, 2000);
      assert.equal(counts.frames, 0, JSON.stringify(counts));
      assert.equal(counts.paints, 0, JSON.stringify(counts));
      const globe = await page.locator('.globe-grid').boundingBox();
      assert.ok(globe && globe.width > 0 && globe.height > 0, 'the globe is drawn, standing still');
    } finally {
      await page.emulateMedia({ reducedMotion: 'no-preference' });
    }
    assert.equal((await endless(page)).length, 4);
  });
});
