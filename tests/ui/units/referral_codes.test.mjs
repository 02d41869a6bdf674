// Referral codes as people type and paste them, the link the page offers,
// and the local directory that lets an activation go through without the
// server. Codes are also checked against the test network's own reading.
import './local_storage.mjs';

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';

import { normalizeReferralCode as serverReading } from '../../peers/network/referrals.mjs';
import { buildReferralLink, isSelfReferral, normalizeReferralCode, parseReferralInput } from '../../../ui/referrals/referral-codes.js';
import { findReferrer, ownReferralCode, readDirectory, readMembers, readPendingActivation, recordReferrer } from '../../../ui/referrals/referral-store.js';

const WALLET = '0x1234567890abcdef1234567890abcdef12345678';
const OTHER = '0xABCDEFabcdef0000000000000000000000000001';

beforeEach(() => localStorage.clear());

test('a code is cut down to letters, digits, "_" and "-", upper case, 32 at most; a link gives its ref or code parameter', () => {
  const cases = [
    ['abc-12_x!', 'ABC-12_X'],
    ['  friend1  ', 'FRIEND1'],
    ['a'.repeat(40), 'A'.repeat(32)],
    ['', ''],
    ['   ', ''],
    ['!!!', ''],
    ['https://veltrane.network/referral/?ref=ab%2Dcd&wallet=0x1', 'AB-CD'],
    ['https://veltrane.network/referral/?code=zz99', 'ZZ99'],
    ['https://veltrane.network/referral/?ref=first&code=second', 'FIRST'],
    ['see ?REF=hello%20world#top', 'HELLOWORLD'],
    ['x&code=ab%2Dcd&y=1', 'AB-CD'],
    ['x?ref=%E0%A4%A', 'E0A4A'],
    ['https://veltrane.network/referral/', 'HTTPSVELTRANENETWORKREFERRAL'],
  ];
  for (const [typed, code] of cases) {
    assert.equal(normalizeReferralCode(typed), code, JSON.stringify(typed));
    assert.equal(serverReading(typed), code, `the test network reads ${JSON.stringify(typed)} alike`);
  }
});

test('an input names a code and maybe the wallet behind it: links, bare queries, addresses, codes', () => {
  const cases = [
    ['abc-12_x!', { code: 'ABC-12_X', wallet: '' }],
    [`https://veltrane.network/referral/?ref=ab%2Dcd&wallet=${WALLET}`, { code: 'AB-CD', wallet: WALLET }],
    [`https://x.example/?code=zz99&address=%20${WALLET}%20`, { code: 'ZZ99', wallet: WALLET }],
    [`https://x.example/?owner=${WALLET}`, { code: 'HTTPSXEXAMPLEOWNER0X1234567890AB', wallet: WALLET }],
    // Pasted parameters are not decoded: "%2D" stays, and normalising drops the "%".
    [`?ref=ab%2Dcd&wallet=${WALLET}`, { code: 'AB2DCD', wallet: WALLET }],
    [`see &WALLET=${OTHER}#end`, { code: '', wallet: OTHER }],
    [WALLET, { code: WALLET.toUpperCase().slice(0, 32), wallet: WALLET }],
    [WALLET.toUpperCase().replace('0X', '0x'), { code: WALLET.toUpperCase().slice(0, 32), wallet: WALLET.toUpperCase().replace('0X', '0x') }],
    [`${WALLET}0`, { code: `${WALLET}0`.toUpperCase().slice(0, 32), wallet: '' }],
    ['', { code: '', wallet: '' }],
  ];
  for (const [typed, wanted] of cases) {
    assert.deepEqual(parseReferralInput(typed), { raw: typed.trim(), ...wanted }, JSON.stringify(typed));
  }
});

test('the link carries the code and the address form-encoded; self-referral by code or by wallet', () => {
  assert.equal(buildReferralLink('https://veltrane.network/referral/', 'AB-CD', WALLET), `https://veltrane.network/referral/?ref=AB-CD&wallet=${WALLET}`);
  assert.equal(buildReferralLink('https://l.example/', 'A B&C', ''), 'https://l.example/?ref=A+B%26C');
  const own = { ownAddress: WALLET, ownCode: 'ab-cd' };
  assert.equal(isSelfReferral({ code: 'AB-CD', wallet: '' }, own), true);
  assert.equal(isSelfReferral({ code: 'OTHER', wallet: WALLET.toUpperCase() }, own), true);
  assert.equal(isSelfReferral({ code: 'OTHER', wallet: OTHER }, own), false);
  assert.equal(isSelfReferral({ code: '', wallet: '' }, { ownAddress: '', ownCode: '' }), false, 'nothing typed, no own code');
});

test('the directory finds a referrer by code or wallet and learns a code and wallet given together', () => {
  assert.equal(recordReferrer('', WALLET), null);
  assert.equal(recordReferrer('friend', '  '), null);
  assert.deepEqual(Object.keys(readDirectory()), []);

  recordReferrer('friend1', ` ${OTHER} `, 1000);
  assert.deepEqual(findReferrer('FRIEND1'), { code: 'FRIEND1', wallet: OTHER, updatedAt: 1000 });
  assert.equal(findReferrer(OTHER.toLowerCase()).code, 'FRIEND1', 'by wallet, ignoring case');
  assert.equal(findReferrer('STRANGER'), null, 'a bare code nobody recorded');

  const learned = findReferrer(`https://veltrane.network/referral/?ref=new1&wallet=${WALLET}`);
  assert.equal(learned.wallet, WALLET);
  assert.equal(findReferrer('NEW1').wallet, WALLET, 'remembered for the next time');

  // A later record for a code replaces the earlier one.
  recordReferrer('friend1', WALLET, 2000);
  assert.deepEqual(readDirectory().FRIEND1, { code: 'FRIEND1', wallet: WALLET, updatedAt: 2000 });
});

test('the own code comes from the address until the server gives one, and is recorded against it', () => {
  assert.equal(ownReferralCode(''), '', 'no address, no code');
  assert.equal(ownReferralCode(WALLET), '0X1234');
  assert.equal(localStorage.getItem('ref_code'), '0X1234');
  assert.equal(readDirectory()['0X1234'].wallet, WALLET);
  localStorage.setItem('ref_code', 'SERVER7');
  assert.equal(ownReferralCode(WALLET), 'SERVER7');
  assert.equal(ownReferralCode(''), 'SERVER7', 'a stored code stands without an address');
});

test('damaged or wrongly typed stored referral data reads as empty', () => {
  for (const text of ['{', '[1,2]', '"x"', 'null', '42']) {
    localStorage.setItem('referral_directory_local', text);
    localStorage.setItem('referral_pending_sync', text);
    localStorage.setItem('referral_members_local', text === '[1,2]' ? '{"a":1}' : text);
    assert.deepEqual(readDirectory(), {}, text);
    assert.equal(readPendingActivation(), null, text);
    assert.deepEqual(readMembers(), [], text);
    assert.equal(findReferrer('FRIEND1'), null, text);
  }
  localStorage.setItem('referral_directory_local', JSON.stringify({ FRIEND1: { code: 'FRIEND1', wallet: 7 } }));
  assert.equal(findReferrer('FRIEND1'), null, 'a record without a wallet text finds nothing');
  assert.equal(recordReferrer('friend1', WALLET).wallet, WALLET, 'and is replaced by the next record');
});
