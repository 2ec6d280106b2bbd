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

export const anyRunning = (map: InstallStatusMap) => Object.values(map).some(isRunning);

export const SDK_PROGRESS_OPERATIONS = new Set(['install_sdk', 'uninstall_sdk', 'sdk_reset']);
