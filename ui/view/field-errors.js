// Errors that belong to one field, shown right below it: the text names
// the field and what is wrong, the field is marked invalid and described by
// the text, and the error goes once the field is typed in.

const errorId = (field) => `${field.id || field.name || 'field'}Error`;

export function clearFieldError(field) {
  if (!field) return;
  field.removeAttribute('aria-invalid');
  const shown = field.ownerDocument.getElementById(errorId(field));
  shown?.remove();
}

// `after` is the element the error follows (the field itself unless given).
export function showFieldError(field, text, { after = field } = {}) {
  if (!field) return;
  let shown = field.ownerDocument.getElementById(errorId(field));
  if (!shown) {
    shown = field.ownerDocument.createElement('p');
    shown.id = errorId(field);
    shown.className = 'field-error';
    shown.setAttribute('role', 'alert');
    after.insertAdjacentElement('afterend', shown);
    // Typing clears it; a change event would also come when the focus
    // leaves a field edited before the error was shown.
    field.addEventListener('input', () => clearFieldError(field), { once: true });
  }
  shown.textContent = text;
  field.setAttribute('aria-invalid', 'true');
  field.setAttribute('aria-describedby', shown.id);
}

export const hasFieldError = (field) => !!field && field.getAttribute('aria-invalid') === 'true';
