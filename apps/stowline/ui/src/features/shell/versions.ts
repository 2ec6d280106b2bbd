// The version fetch's rules: the newest Korvo and TV versions, and the rows of
// the SDK install status.
import type { LatestVersions, PlatformVersionsView, SdkVersionRow } from '../../lib/types';

const FALLBACK_VERSION = '10.0';

/** The newest versions (first of each list, "10.0" for an empty one); unchanged when both lists are empty. */
export function latestVersions(view: PlatformVersionsView, previous: LatestVersions | null): LatestVersions | null {
  if (view.korvoVersions.length === 0 && view.tvVersions.length === 0) return previous;
  return { korvo: view.korvoVersions[0] ?? FALLBACK_VERSION, tv: view.tvVersions[0] ?? FALLBACK_VERSION };
}

/** One row per status key ("9.0-TV", "10.0-Korvo"), in the map's order. */
export function sdkVersionRows(installed: Record<string, boolean>): SdkVersionRow[] {
  return Object.entries(installed).map(([key, value]) => {
    const [version, group] = key.split('-');
    return { DevGroup: group === 'TV' ? 'TV' : 'Korvo', PlatformVersion: version ?? '', Installed: !!value };
  });
}
