import { Dialog } from '@base-ui/react/dialog';
import { useEffect, useRef, type ReactNode } from 'react';
import { returnFocusFrom, useFocusKeeper } from './focusKeeper';

// How many dialogs are open: the page behind them stays inert until the last one closes.
let openDialogs = 0;

/** Makes the page (everything under #root; dialogs live outside it) take no input while `open`. */
function useInertPage(open: boolean): void {
  useEffect(() => {
    const page = document.getElementById('root');
    if (!open || !page) return;
    openDialogs += 1;
    page.setAttribute('inert', '');
    return () => {
      openDialogs -= 1;
      if (openDialogs === 0) page.removeAttribute('inert');
    };
  }, [open]);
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
 */
export function DialogFrame({
  open,
  onOpenChange,
  width,
  title,
  children,
  footer,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  width: 300 | 400;
  title: string;
  children?: ReactNode;
  footer?: ReactNode;
}) {
  const popup = useRef<HTMLDivElement>(null);
  useInertPage(open);
  useFocusKeeper();
  return (
    <Dialog.Root open={open} onOpenChange={(o) => onOpenChange(o)} modal disablePointerDismissal>
      <Dialog.Portal>
        {/* A press beside the dialog does nothing, and leaves the focus where it was. */}
        <Dialog.Backdrop className="fixed inset-0 bg-transparent" onMouseDown={(e) => e.preventDefault()} />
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
