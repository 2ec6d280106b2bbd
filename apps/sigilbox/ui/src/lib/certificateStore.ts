// The window's shared state and the actions the pages call.
import { atom } from 'nanostores';
import { certificateService, nextProfileNumber } from './certificateService';
import { host } from './host';
import { CreationStatus, type CertificateProfile } from './types';

export const creationStatusStore = atom<CreationStatus>(CreationStatus.None);
export const profileListStore = atom<CertificateProfile[]>([]);
export const selectedProfileIdStore = atom<string | undefined>(undefined);
export const isLoadingStore = atom(false);
export const isDetailsLoadingStore = atom(false);
export const errorMessageStore = atom<string | null>(null);
/** Whether this window has the service's profile list: still loading, loaded, or its load failed. */
export type ProfileListState = 'loading' | 'loaded' | 'failed';
export const profileListStateStore = atom<ProfileListState>('loading');

/** Publishes `list` as the window's list (the service keeps the same array). */
function publish(list: CertificateProfile[]): void {
  certificateService.certificateData.profiles = list;
  profileListStore.set(list);
}

/** Tells subscribers that profiles of the current list changed in place. */
function republish(): void {
  publish([...profileListStore.get()]);
}

export function toDisplayError(error: unknown, fallbackText?: string): string {
  const text =
    error instanceof Error ? error.message : fallbackText !== undefined ? fallbackText : String(error);
  if (text.includes('Failed to fetch profiles')) return 'Server is not running';
  if (text.includes('Korvo SDK data path is not configured')) return 'Server is not ready';
  return text;
}

async function resizeMain(command: 'enlarge_window' | 'shrink_window'): Promise<void> {
  try {
    await host().invoke(command);
  } catch (error) {
    console.warn(command === 'enlarge_window' ? 'Failed to enlarge window:' : 'Failed to shrink window:', error);
  }
}

export async function loadCertificateData(): Promise<void> {
  const before = profileListStore.get().length;
  const data = await certificateService.getListCertificateData();
  publish(data.profiles);
  selectedProfileIdStore.set(data.selectedProfile);
  profileListStateStore.set('loaded');
  if (before === 0 && data.profiles.length > 0) await resizeMain('enlarge_window');
  else if (data.profiles.length === 0) await resizeMain('shrink_window');
}

export async function initCertificateData(): Promise<void> {
  isLoadingStore.set(true);
  try {
    await loadCertificateData();
  } catch (error) {
    console.error('Failed to initialize certificate data:', error);
    profileListStateStore.set('failed');
    errorMessageStore.set(toDisplayError(error, 'Failed to load certificate data'));
  } finally {
    isLoadingStore.set(false);
  }
}

function findProfile(id: string): CertificateProfile | undefined {
  return profileListStore.get().find((p) => p.id === id);
}

export async function deleteProfileById(id: string): Promise<void> {
  try {
    const profile = findProfile(id);
    if (!profile) {
      console.error(`No profile with ${id} found in profiles`);
      throw new Error(`No profile with ${id} found in profiles`);
    }
    const { wasActive, newActiveProfile } = await certificateService.deleteCertificate(profile.name);
    const rest = profileListStore.get().filter((p) => p.id !== id);
    publish(rest);
    if (rest.length === 0) await resizeMain('shrink_window');
    if (wasActive) {
      selectedProfileIdStore.set(
        newActiveProfile ? rest.find((p) => p.name === newActiveProfile)?.id : undefined,
      );
    }
  } catch (error) {
    console.error('Failed to delete certificate:', error);
    errorMessageStore.set(toDisplayError(error, 'Failed to delete certificate'));
  }
}

// Numbers the details loads of the rows the user chose: only the latest one
// answers for the panels (their veil and the error view), so a slower load of a
// row clicked earlier neither lowers the veil nor replaces the later row.
let detailsLoads = 0;

// Counts the changes of each profile's keys that this window made (a key added
// or deleted). A details answer asked for before such a change describes the
// keys as they were and is dropped, so an older answer never undoes a newer change.
const keyChanges = new Map<string, number>();

function keyChangesOf(id: string): number {
  return keyChanges.get(id) ?? 0;
}

/** Publishes the list again after the keys of profile `id` changed (in place, by the service). */
function keysChanged(id: string): void {
  keyChanges.set(id, keyChangesOf(id) + 1);
  republish();
}

/**
 * Loads the details of profile `id` and puts them in its record, whichever row
 * the user chose meanwhile, unless its keys changed since they were asked for.
 * `shown` tells whether the panels still wait for this load: only then does it
 * lower their veil or put a failure into the error view.
 */
async function fetchDetails(id: string, shown: () => boolean): Promise<void> {
  try {
    const profile = findProfile(id);
    if (!profile) {
      console.error(`Invalid profile id: ${id}`);
      return;
    }
    const asked = keyChangesOf(id);
    // Filled on a copy: the listed record changes only if the answer is still current.
    const loaded = await certificateService.getCertificateDetails({ ...profile });
    if (keyChangesOf(id) !== asked || !findProfile(id)) return;
    // A new list object, so that every screen reading the list sees the details.
    publish(profileListStore.get().map((p) => (p.id === id ? loaded : p)));
  } catch (error) {
    console.error('Failed to get certificate details:', error);
    if (shown()) errorMessageStore.set(toDisplayError(error, 'Failed to get certificate details'));
    throw error;
  } finally {
    if (shown()) isDetailsLoadingStore.set(false);
  }
}

export async function loadProfileDetails(id: string | undefined): Promise<void> {
  if (id === undefined) return;
  const mine = ++detailsLoads;
  isDetailsLoadingStore.set(true);
  await fetchDetails(id, () => mine === detailsLoads);
}

export async function markProfileActive(id: string | undefined): Promise<void> {
  if (id === undefined) return;
  try {
    const profile = findProfile(id);
    if (!profile) throw new Error(`Invalid profile id: ${id}`);
    await certificateService.markCertificate(profile.name);
    selectedProfileIdStore.set(id);
  } catch (error) {
    console.error('Failed to mark certificate:', error);
    errorMessageStore.set(toDisplayError(error, 'Failed to mark certificate'));
    throw error;
  }
}

export function refreshProfileList(name: string): void {
  const list = profileListStore.get();
  const n = nextProfileNumber(list);
  const created = certificateService.createCertificateProfile(name, n - 1);
  publish([...list, created]);
  selectedProfileIdStore.set(selectedProfileIdStore.get());
}

export async function addDistributionKeyToProfile(id: string, path: string, password: string): Promise<void> {
  try {
    const key = await certificateService.addDistributionKeyFile(id, path, password);
    if (key) {
      const profile = findProfile(id);
      if (profile) profile.distributorKey2 = key;
      keysChanged(id);
    }
  } catch (error) {
    console.error('Failed to add distribution key file:', error);
    throw error;
  }
}

export async function deleteDistributionKey(id: string, which: string): Promise<void> {
  const loadsBefore = detailsLoads;
  try {
    if (which === 'key1') await certificateService.deleteDistributorKey1(id);
    else await certificateService.deleteDistributionKeyFile2(id);
    // The record is right from here on, whichever row the user has chosen meanwhile.
    keysChanged(id);
    // While its panels still show this profile they wait for the reload; once the
    // user has chosen another row, the reload only refreshes this profile's record.
    if (detailsLoads === loadsBefore) await loadProfileDetails(id);
    else await fetchDetails(id, () => false);
  } catch (error) {
    console.error(`Failed to delete distribution key ${which}:`, error);
    throw error;
  }
}

export async function retryServerConnection(): Promise<void> {
  try {
    await host().invoke('retry_connection');
  } catch (error) {
    console.warn('Failed to re-establish the server connection:', error);
  }
  window.location.reload();
}

// ---- events from the creation window ----

export const CERTIFICATE_CREATED = 'CERTIFICATE_CREATED';
export const CHANGE_MARKED_PROFILE_ID = 'CHANGE_MARKED_PROFILE_ID';

export interface CertificateCreatedPayload {
  profileName: string;
}

/**
 * Which profile "main" marks after the creation window ends. Profiles are named,
 * never numbered: each window numbers its own list, so an id from the creation
 * window could name another profile (or none) in "main".
 */
export interface ChangeMarkedProfilePayload {
  shouldRevert: boolean;
  /** The profile that was active when the creation window loaded. */
  markedProfileName?: string;
  /** The profile just created. */
  createdProfileName?: string;
}

export function handleCertificateCreated(payload: CertificateCreatedPayload): void {
  if (profileListStore.get().length === 0) void resizeMain('enlarge_window');
  isLoadingStore.set(true);
  refreshProfileList(payload.profileName);
  isLoadingStore.set(false);
}

/** The id in this window of the profile the payload names, or undefined. */
export function markTarget(
  payload: ChangeMarkedProfilePayload,
  profiles: readonly CertificateProfile[],
): string | undefined {
  const name = payload.shouldRevert ? payload.markedProfileName : payload.createdProfileName;
  if (name === undefined) return undefined;
  return profiles.find((p) => p.name === name)?.id;
}

export function handleChangeMarkedProfile(payload: ChangeMarkedProfilePayload): void {
  const target = markTarget(payload, profileListStore.get());
  markProfileActive(target).catch(() => {});
}
