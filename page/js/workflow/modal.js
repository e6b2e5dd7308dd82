// Showing and hiding the modal masks.

// Shows the mask with the given id.
export function KV_openModal(id) {
  const el = document.getElementById(id);
  if (el) el.hidden = false;
}

// Hides the mask with the given id.
export function KV_closeModal(id) {
  const el = document.getElementById(id);
  if (el) el.hidden = true;
}

// Closes each mask on a click on the mask itself (outside its card).
export function KV_bindMaskClose(ids) {
  for (const id of ids) {
    const el = document.getElementById(id);
    if (!el) continue;
    el.addEventListener('click', (ev) => {
      if (ev.target === el) el.hidden = true;
    });
  }
}
