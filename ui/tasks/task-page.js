// The small page shown in the task panel while a task is open. Its texts are
// escaped into the page, never read as markup; the panel's frame runs no
// script (see the frame's sandbox in index.html).
const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
export const escapeHtml = (text) => String(text ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);

const STYLE = 'body{margin:0;padding:24px;font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;'
  + 'background:#08111f;color:#e5e7eb;line-height:1.5}h2{margin:0 0 12px;font-size:20px}p{margin:0 0 10px}'
  + 'a{color:#38bdf8}';

export function taskFramePage(title, link) {
  const again = link
    ? `<p><a href="${escapeHtml(link)}" target="_blank" rel="noopener noreferrer">Open task link again</a></p>`
    : '';
  return '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">'
    + `<style>${STYLE}</style></head><body>`
    + `<h2>${escapeHtml(title)}</h2>`
    + '<p>The task link is opening in your desktop browser for a more reliable experience.</p>'
    + '<p>After you complete it, return here and click <strong>I completed this task</strong>.</p>'
    + `${again}</body></html>`;
}
