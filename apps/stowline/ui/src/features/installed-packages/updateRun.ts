// The SDK update that the "Update" button checks for and installs. It belongs
// to the window, not to the tab: the tab is made anew at every switch, and an
// update that runs while the user looks at another tab must still keep its
// button locked and its footer up until its own end. What the user is told of
// its outcome (the popups, the banner) belongs to the tab that started it and
// goes with that tab.
import type { StowlineDataProvider } from '../../lib/StowlineDataProvider';
import type { StowlineData } from '../../lib/types';

/** How long the button stays busy after its action has ended. */
export const BUSY_AFTER_MS = 2000;

export interface UpdateRunState {
  /** An SDK update is known to be available. */
  available: boolean;
  /** A check or install started by the button runs, or ended less than 2 s ago. */
  busy: boolean;
  /** An update install runs, or ended less than 2 s ago (the footer follows it). */
  installing: boolean;
}

/** How a press ended, told to the tab that pressed, as soon as it is known. */
export interface UpdateReport {
  /** The install succeeded (before the data is reloaded). */
  installed(): void;
  /** The install failed, with the text to show. */
  installFailed(message: string): void;
  /** The check failed, with the text to show. */
  checkFailed(message: string): void;
}

type Provider = Pick<StowlineDataProvider, 'checkForUpdate' | 'installUpdate' | 'getStowlineData'>;

export class UpdateRun {
  private state: UpdateRunState = {
    available: false,
    busy: false,
    installing: false,
  };
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly provider: Provider,
    /** Receives the data reloaded after a successful install. */
    private readonly setStowlineData: (data: StowlineData) => void,
  ) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): UpdateRunState => this.state;

  private set(change: Partial<UpdateRunState>): void {
    this.state = { ...this.state, ...change };
    for (const l of [...this.listeners]) l();
  }

  setAvailable(available: boolean): void {
    if (available !== this.state.available) this.set({ available });
  }

  /** The button's action: install when an update is known, else check. Ignored while busy. */
  press(report?: UpdateReport): Promise<void> {
    if (this.state.busy) return Promise.resolve();
    return this.state.available ? this.install(report) : this.check(report);
  }

  private async check(report?: UpdateReport): Promise<void> {
    this.set({ busy: true });
    try {
      this.setAvailable(await this.provider.checkForUpdate());
    } catch (error) {
      report?.checkFailed(error instanceof Error ? error.message : 'Failed to check for updates');
    }
    setTimeout(() => this.set({ busy: false }), BUSY_AFTER_MS);
  }

  private async install(report?: UpdateReport): Promise<void> {
    this.set({ busy: true, installing: true });
    try {
      await this.provider.installUpdate();
      this.set({ available: false });
      report?.installed();
      this.setStowlineData(await this.provider.getStowlineData());
      try {
        this.setAvailable(await this.provider.checkForUpdate());
      } catch (error) {
        console.error('Failed to check for updates after installation:', error);
        this.setAvailable(false);
      }
    } catch (error) {
      report?.installFailed(error instanceof Error ? error.message : 'Failed to install updates');
    }
    setTimeout(() => this.set({ busy: false, installing: false }), BUSY_AFTER_MS);
  }
}
