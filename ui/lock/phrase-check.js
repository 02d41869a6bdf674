// The check after a new wallet's phrase is shown: three of its words, at
// positions drawn at random, must be typed back before the wallet counts as
// backed up. The words stay in this module's memory until the check passes
// or the page goes.
import { clearFieldError, showFieldError } from '../view/field-errors.js';

const byId = (id) => document.getElementById(id);
export const CHECKED_WORDS = 3;

// `take` distinct positions (from 1) out of `count`, in order.
export function drawPositions(count, take = CHECKED_WORDS) {
  const positions = new Set();
  const random = new Uint32Array(1);
  while (positions.size < Math.min(take, count)) {
    crypto.getRandomValues(random);
    positions.add((random[0] % count) + 1);
  }
  return [...positions].sort((a, b) => a - b);
}

const normalWord = (text) => String(text ?? '').trim().toLowerCase();

// The first asked position whose answer is not the word there, with what
// is wrong ("empty" or "wrong"); null when all match.
export function firstMismatch(words, answers) {
  for (const { position, answer } of answers) {
    const typed = normalWord(answer);
    if (typed === '') return { position, problem: 'empty' };
    if (typed !== words[position - 1]) return { position, problem: 'wrong' };
  }
  return null;
}

let words = [];
let positions = [];

function fields() {
  return positions.map((position, i) => ({ position, input: byId(`phraseWord${i + 1}`) }));
}

function showWords(shown) {
  for (const id of ['backupWarning', 'mnemonicWords', 'confirmBackupBtn']) {
    const el = byId(id);
    if (el) el.hidden = !shown;
  }
  byId('phraseCheck').hidden = shown;
}

// Asks for three words of the phrase; `onPassed` runs once they match.
export function startPhraseCheck(phraseWords, onPassed) {
  words = phraseWords.map(normalWord);
  positions = drawPositions(words.length);
  const box = byId('phraseCheckFields');
  box.replaceChildren();
  positions.forEach((position, i) => {
    const label = document.createElement('label');
    label.className = 'phrase-check-field';
    label.htmlFor = `phraseWord${i + 1}`;
    const caption = document.createElement('span');
    caption.textContent = `Word #${position}`;
    const input = document.createElement('input');
    input.id = `phraseWord${i + 1}`;
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.autocapitalize = 'off';
    input.dataset.position = String(position);
    input.setAttribute('aria-label', `Word #${position} of your recovery phrase`);
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        byId('phraseCheckConfirm').click();
      }
    });
    label.append(caption, input);
    box.appendChild(label);
  });
  showWords(false);
  byId('phraseCheckConfirm').onclick = () => checkAnswers(onPassed);
  byId('phraseCheckBack').onclick = () => showWords(true);
  fields()[0]?.input.focus();
}

function checkAnswers(onPassed) {
  const asked = fields();
  for (const { input } of asked) clearFieldError(input);
  const mismatch = firstMismatch(words, asked.map(({ position, input }) => ({ position, answer: input.value })));
  if (mismatch) {
    const { input } = asked.find((f) => f.position === mismatch.position);
    const text = mismatch.problem === 'empty' ? `Enter word #${mismatch.position}` : `Word #${mismatch.position} does not match your recovery phrase`;
    showFieldError(input, text, { after: input.closest('label') ?? input });
    input.focus();
    return;
  }
  forgetPhraseCheck();
  onPassed();
}

// Forgets the words and empties the check.
export function forgetPhraseCheck() {
  words = [];
  positions = [];
  byId('phraseCheckFields')?.replaceChildren();
  byId('phraseCheck')?.setAttribute('hidden', '');
  for (const id of ['backupWarning', 'mnemonicWords', 'confirmBackupBtn']) {
    const el = byId(id);
    if (el) el.hidden = false;
  }
}
