// The body of a function the host calls in its own script world when Tab or
// Shift+Tab has run off one end of the page: the focus goes round to the control
// at the other end, the first one when `forward` is 1, else the last, with its ring.
// The page's Tab order: controls with a positive tabindex first, lowest first,
// then the others in document order; what is disabled, inert or not shown has no
// stop. Neither has an element that hides itself from assistive technology
// (aria-hidden on itself, not inherited): no one is meant to meet it as a control.
// Such are the focus guards a dialog puts before and after itself, which only
// hand the focus on to a control of the dialog a frame later, and by a plain
// focus() that shows no ring. A candidate the engine will not focus after all is
// passed over.
const stops = [];
const ranked = [];
for (const element of document.querySelectorAll('*')) {
  if (!(element.tabIndex >= 0) || element.matches(':disabled') || element.closest('[inert]')) continue;
  if (element.getAttribute('aria-hidden') === 'true') continue;
  const shown = typeof element.checkVisibility === 'function'
    ? element.checkVisibility({ visibilityProperty: true })
    : element.getClientRects().length > 0;
  if (!shown) continue;
  (element.tabIndex > 0 ? ranked : stops).push(element);
}
ranked.sort((a, b) => a.tabIndex - b.tabIndex);
const order = ranked.concat(stops);
if (!forward) order.reverse();
for (const element of order) {
  element.focus({ focusVisible: true });
  if (document.activeElement === element) return true;
}
return false;
