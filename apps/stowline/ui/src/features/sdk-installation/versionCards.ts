// Version cards of the SDK installation tab and the status map they read.

import type { InstallState, InstallStatusMap, SdkVersionRow } from '../../lib/types';

export interface SdkVersionCard {
  version: string;
  label: string;
}

export type { InstallState, InstallStatusMap };
type SdkVersionRowLike = SdkVersionRow;

const oneDecimal = (v: number) => v.toFixed(1);

// The card list from the newest Korvo version and the newest TV version.
export function buildVersionCards(
  korvo: string | null | undefined,
  tv: string | null | undefined,
): SdkVersionCard[] {
  if (!korvo || !tv) return [];
  const m = Number.parseFloat(korvo);
  const t = Number.parseFloat(tv);
  if (Number.isNaN(m) || Number.isNaN(t)) return [];
  const korvoCard = (v: number) => ({ version: oneDecimal(v), label: `${oneDecimal(v)} Korvo` });
  const cards: SdkVersionCard[] = [korvoCard(m), { version: oneDecimal(t), label: `${oneDecimal(t)} TV` }];
  for (let v = m - 1; v >= 8; v -= 1) cards.push(korvoCard(v));
  for (const [threshold, version] of [
    [7, '7.0'],
    [6.5, '6.5'],
    [6, '6.0'],
  ] as const) {
    if (m >= threshold) cards.push({ version, label: `${version} IOT-Headed + Mobile` });
  }
  return cards;
}

export const isTvLabel = (label: string) => label.includes('TV');

export function toStatusKeyForLabel(card: SdkVersionCard): string {
  return `${card.version}-${isTvLabel(card.label) ? 'TV' : 'Korvo'}`;
}

export function toStatusKey(row: SdkVersionRowLike): string {
  return `${row.PlatformVersion}-${row.DevGroup === 'TV' ? 'TV' : 'Korvo'}`;
}

// The label the install and uninstall commands receive for a card.
export const commandLabel = (label: string) => (isTvLabel(label) ? 'TV' : label);

export function rowsFromInstalledVersions(
  installed: Record<string, boolean> | null | undefined,
): SdkVersionRowLike[] {
  if (!installed) return [];
  return Object.entries(installed).map(([key, value]) => {
    const parts = key.split('-');
    return { PlatformVersion: parts[0] ?? '', DevGroup: parts[1] === 'TV' ? 'TV' : 'Korvo', Installed: Boolean(value) };
  });
}

export function statusMapFromRows(rows: readonly SdkVersionRowLike[]): InstallStatusMap {
  const map: InstallStatusMap = {};
  for (const row of rows) map[toStatusKey(row)] = row.Installed ? 'uninstall' : 'install';
  return map;
}

export function statusMapFromInstalled(installed: Record<string, boolean>): InstallStatusMap {
  const map: InstallStatusMap = {};
  for (const [key, value] of Object.entries(installed)) map[key] = value ? 'uninstall' : 'install';
  return map;
}

const isRunning = (s: InstallState | undefined) => s === 'installing' || s === 'uninstalling';

// A service answer merged into the map: running operations keep their state.
export function mergeServiceStatus(
  current: InstallStatusMap,
  installed: Record<string, boolean>,
): InstallStatusMap {
  const next = { ...current };
  for (const [key, value] of Object.entries(installed)) {
    if (!isRunning(next[key])) next[key] = value ? 'uninstall' : 'install';
  }
  return next;
}

/** Whether some status is "error" now that was not before: an operation has just failed. */
export function newlyFailed(before: InstallStatusMap, after: InstallStatusMap): boolean {
  return Object.entries(after).some(([key, state]) => state === 'error' && before[key] !== 'error');
}

export const anyRunning = (map: InstallStatusMap) => Object.values(map).some(isRunning);

/**
 * Whether a card is the one whose operation is under way. Two cards can share
 * a status key (6.5 Korvo and "6.5 IOT-Headed + Mobile"): only the card the
 * operation names is under way, its twin only shows the shared status. With no
 * operation record, a running status marks the card.
 */
export function isUnderWay(
  operation: { version: string; label: string } | null,
  card: SdkVersionCard,
  map: InstallStatusMap,
): boolean {
  if (operation) return operation.version === card.version && operation.label === card.label;
  return isRunning(map[toStatusKeyForLabel(card)]);
}

export const SDK_PROGRESS_OPERATIONS = new Set(['install_sdk', 'uninstall_sdk', 'sdk_reset']);
