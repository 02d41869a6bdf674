// Storage through the real bridge binary: pick, allocate, status, index, open.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { seenByBridge, startBridge } from './bridge_process.mjs';

let dataHome;
before(() => { dataHome = fs.mkdtempSync(path.join(os.tmpdir(), 'veltrane-e2e-storage-')); });
after(() => { fs.rmSync(dataHome, { recursive: true, force: true }); });

test('picked folder is allocated, measured and indexed; opening it is handed to the system', async () => {
  const local = path.join(dataHome, 'Node Storage ü');
  const folder = seenByBridge(local);
  const bridge = await startBridge(['--no-external', '--pick-folder', local], { XDG_DATA_HOME: dataHome });
  try {
    const picked = await bridge.invoke('pick_storage_folder');
    assert.deepEqual(picked, { ok: true, value: folder });
    const allocated = await bridge.invoke('storage_allocate', { capacityGb: 2, path: picked.value });
    assert.equal(JSON.stringify(allocated.value), JSON.stringify({ path: folder, capacity_gb: 2, bytes_used: 0, file_count: 0, free_bytes: allocated.value.free_bytes }));

    fs.mkdirSync(path.join(local, 'docs'));
    fs.writeFileSync(path.join(local, 'docs', 'report.pdf'), Buffer.alloc(1048577, 7));
    fs.writeFileSync(path.join(local, 'notes.txt'), 'hello');
    const status = await bridge.invoke('storage_status');
    assert.deepEqual(status.value, { path: folder, capacity_gb: 2, bytes_used: 1048582, file_count: 2, free_bytes: status.value.free_bytes });
    assert.ok(Number.isSafeInteger(status.value.free_bytes) && status.value.free_bytes > 0);

    const index = (await bridge.invoke('storage_index_files')).value;
    assert.equal(index.length, 2);
    for (const entry of index) {
      assert.deepEqual(Object.keys(entry), ['relative_path', 'size_bytes', 'sha256', 'chunk_count', 'modified_at']);
      const digest = execFileSync('sha256sum', [path.join(local, entry.relative_path)], { encoding: 'utf8' }).slice(0, 64);
      assert.equal(entry.sha256, digest, entry.relative_path);
    }
    const report = index.find((e) => e.relative_path === 'docs/report.pdf');
    assert.equal(report.chunk_count, 2);
    assert.ok(Math.abs(report.modified_at - Date.now() / 1000) < 120);

    assert.deepEqual(await bridge.invoke('open_storage_folder', { path: '  ' }), { ok: false, error: 'STORAGE_PATH_REQUIRED' });
    assert.deepEqual(await bridge.invoke('open_storage_folder', { path: folder }), { ok: true, value: null });
    await new Promise((r) => setTimeout(r, 100));
    assert.ok(bridge.stderr().includes(JSON.stringify({ opened: 'folder', target: folder })), bridge.stderr());
  } finally {
    await bridge.stop();
  }
});

test('a cancelled folder picker answers DIALOG_CANCELLED', async () => {
  const bridge = await startBridge(['--pick-folder-cancel'], { XDG_DATA_HOME: dataHome });
  try {
    assert.deepEqual(await bridge.invoke('pick_storage_folder'), { ok: false, error: 'DIALOG_CANCELLED' });
    assert.deepEqual(await bridge.invoke('storage_allocate', { capacityGb: 0 }), { ok: false, error: 'INVALID_STORAGE_SIZE' });
  } finally {
    await bridge.stop();
  }
});
