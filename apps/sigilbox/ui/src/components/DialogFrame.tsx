import { Dialog } from '@base-ui/react/dialog';
import { focusAsByTab, isTabKey } from '@korvo/host';
import { useEffect, useRef, type ReactNode, type RefObject } from 'react';
import { tabbables } from './focus';
import { returnFocusFrom, useFocusKeeper } from './focusKeeper';
import { TITLE_BAR_ATTRIBUTE } from './TitleBar';

// How many open dialogs hold each inert element: it stays inert until the last one closes.
const inertHolds = new Map<Element, number>();

function holdInert(elements: Element[]): () => void {
  for (const el of elements) {
    inertHolds.set(el, (inertHolds.get(el) ?? 0) + 1);
    el.setAttribute('inert', '');
  }
  return () => {
    for (const el of elements) {
      const left = (inertHolds.get(el) ?? 1) - 1;
      if (left > 0) {
        inertHolds.set(el, left);
      } else {
        inertHolds.delete(el);
        el.removeAttribute('inert');
      }
    }
  };
}

/** The window's title bar, when it stays live above a dialog. */
function liveTitleBar(keepTitleBar: boolean): HTMLElement | null {
  return keepTitleBar ? document.querySelector<HTMLElement>(`#root [${TITLE_BAR_ATTRIBUTE}]`) : null;
}

/**
 * What a dialog makes inert: the page (#root; dialogs live outside it), or all
 * of it but `bar` and what holds it.
 */
function coveredBy(page: HTMLElement, bar: HTMLElement | null): Element[] {
  if (!bar) return [page];
  const covered: Element[] = [];
  for (let el: HTMLElement = bar; el !== page && el.parentElement; el = el.parentElement) {
    covered.push(...[...el.parentElement.children].filter((sibling) => sibling !== el));
  }
  return covered;
}

/** Makes the page take no input while `open`; with `keepTitleBar`, its title bar still does. */
function useInertPage(open: boolean, keepTitleBar: boolean): void {
  useEffect(() => {
    const page = document.getElementById('root');
    if (!open || !page) return;
    return holdInert(coveredBy(page, liveTitleBar(keepTitleBar)));
  }, [open, keepTitleBar]);
}

/**
 * Tab and Shift+Tab go round the title bar's buttons and the dialog's controls,
 * in that order, while the title bar stays live above the dialog `popup`.
 */
function useTitleBarInTabOrder(on: boolean, popup: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    if (!on) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const bar = liveTitleBar(true);
      if (!isTabKey(event) || event.altKey || event.ctrlKey || event.metaKey || !bar || !popup.current) return;
      const barControls = tabbables(bar);
      const ring = [...barControls, ...tabbables(popup.current)];
      const at = document.activeElement;
      const back = event.shiftKey;
      let next: HTMLElement | undefined;
      if (at === popup.current) {
        // The frame, focused on opening, stands just before the dialog's controls.
        next = back ? barControls.at(-1) : ring[barControls.length] ?? ring[0];
      } else {
        const i = ring.indexOf(at as HTMLElement);
        if (i < 0) return;
        next = ring[(i + (back ? ring.length - 1 : 1)) % ring.length];
      }
      if (!next) return;
      event.preventDefault();
      event.stopPropagation();
      focusAsByTab(next);
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => document.removeEventListener('keydown', onKeyDown, true);
  }, [on, popup]);
}

/**
 * The frame of every dialog: modal, Escape cancels, a press outside does
 * nothing, no visible backdrop. It holds the keyboard: the page behind takes
 * no pointer or keyboard input while it is open, the frame itself takes the
 * focus on opening (no control in it is focused), and Tab cycles inside it.
 * A control of it that is disabled while it has the focus leaves the focus on
 * the frame until it is enabled again. On closing, the focus goes back to the
 * control that had it before, or to the one drawn in its place if it went away;
 * while that control is disabled, it waits beside it.
 * With `keepTitleBar`, the window's title bar stays live above the dialog: its
 * buttons take pointer presses and are in the dialog's Tab order.
 */
export function DialogFrame({
  open,
  onOpenChange,
  width,
  title,
  children,
  footer,
  keepTitleBar = false,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  width: 300 | 400;
  title: string;
  children?: ReactNode;
  footer?: ReactNode;
  keepTitleBar?: boolean;
}) {
  const popup = useRef<HTMLDivElement>(null);
  useInertPage(open, keepTitleBar);
  useTitleBarInTabOrder(open && keepTitleBar, popup);
  // A backdrop over the window would take the title bar's presses: it starts below the bar.
  const bar = open ? liveTitleBar(keepTitleBar) : null;
  useFocusKeeper();
  return (
    <Dialog.Root
      open={open}
      onOpenChange={(o) => onOpenChange(o)}
      modal={keepTitleBar ? 'trap-focus' : true}
      disablePointerDismissal
    >
      <Dialog.Portal>
        {/* A press beside the dialog does nothing, and leaves the focus where it was. */}
        <Dialog.Backdrop
          className="fixed inset-0 bg-transparent"
          style={bar ? { top: bar.getBoundingClientRect().bottom } : undefined}
          onMouseDown={(e) => e.preventDefault()}
        />
        <Dialog.Popup
          ref={popup}
          initialFocus={popup}
          // Not the dialog component's own return, which goes to a control an earlier dialog
          // was opened from once the one this dialog was opened from has gone. Once the screen
          // is drawn, for the screen under a dialog may change as it closes; and only if it
          // closed: this is asked too when its focus trap is set up anew while it stays open.
          finalFocus={() => {
            const layer = popup.current;
            queueMicrotask(() => {
              if (layer && !(layer.isConnected && layer.hasAttribute('data-open'))) returnFocusFrom(layer);
            });
            return false;
          }}
          className="dialog-popup flex flex-col gap-3 rounded-[8px] bg-[#2B2D30]"
          style={{ width }}
        >
          <Dialog.Title className="flex h-9 items-center px-3 text-[13px] font-normal text-white">{title}</Dialog.Title>
          {children}
          {footer && (
            <div className="flex flex-row-reverse gap-2 border-t border-[#1B1B1B] p-3">{footer}</div>
          )}
        </Dialog.Popup>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

export function PrimaryButton({
  children,
  disabled,
  onClick,
}: {
  children: ReactNode;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className={`min-w-[60px] rounded-[4px] border-0 p-1.5 text-[13px] font-medium text-white ${
        disabled ? 'bg-[#3F454E] opacity-50' : 'bg-[#3B63FF]'
      }`}
    >
      {children}
    </button>
  );
}

export function SecondaryButton({ children, onClick }: { children: ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="w-[60px] rounded-[4px] border border-[#545454] px-2 py-1.5 text-[13px] font-medium text-[#DFE1E5]"
    >
      {children}
    </button>
  );
}
