// A control standing for work in progress (an index of a large folder, an
// allocation): disabled, its label saying what is happening, its card
// marked busy for assistive technology. The answer puts it back.
export function showBusy(button, label) {
  if (!button) return () => {};
  const before = button.textContent;
  const card = button.closest('.card');
  button.disabled = true;
  button.textContent = label;
  button.classList.add('is-busy');
  card?.setAttribute('aria-busy', 'true');
  return () => {
    button.disabled = false;
    button.textContent = before;
    button.classList.remove('is-busy');
    card?.removeAttribute('aria-busy');
  };
}
