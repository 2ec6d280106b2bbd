// One function per certificate command. None of them throws: a refused call,
// or an answer that is no object, becomes an "error" reply with the function's own text.
import { host } from './host';
import { isReply, type AuthorSubject, type ServiceReply } from './types';

// Replies this page made up for a refused call, as opposed to the service's own.
const pageFallbacks = new WeakSet<ServiceReply>();

/** True for the reply a function made up because its command was refused. */
export function isPageFallback(reply: ServiceReply): boolean {
  return pageFallbacks.has(reply);
}

function fallback(error: unknown, text: string, extra?: Record<string, unknown>): ServiceReply {
  const reply: ServiceReply = { status: 'error', message: error instanceof Error ? error.message : text, ...extra };
  pageFallbacks.add(reply);
  return reply;
}

/**
 * The command's answer as a reply. An answer that is no object (the service may
 * answer anything) carries no status and so could pass for a success: it counts
 * as a failure with the function's own text.
 */
function asReply(answer: unknown, text: string, extra?: Record<string, unknown>): ServiceReply {
  return isReply(answer) ? answer : fallback(undefined, text, extra);
}

async function call(
  command: string,
  args: Record<string, unknown>,
  failureText: string,
  extra?: Record<string, unknown>,
): Promise<ServiceReply> {
  try {
    return asReply(await host().invoke(command, args), failureText, extra);
  } catch (error) {
    return fallback(error, failureText, extra);
  }
}

function withoutPassword<T extends { password?: unknown }>(args: T): Omit<T, 'password'> {
  const { password: _, ...rest } = args;
  return rest;
}

export interface KorvoCertArgs extends AuthorSubject {
  password: string;
  version: string;
  distributorType: string;
}

export interface BrevaneCertArgs {
  profileName: string;
  authorName?: string;
  organization?: string;
  department?: string;
  state?: string;
  city?: string;
  country?: string;
  password: string;
  privilege?: string;
  duidList?: string[];
  certificateType: string;
}

/** A chosen DUID list file as the native side read it: its DUIDs, or why it cannot be used. */
export type DuidListFileRead = { duids: string[] } | { error: string };

const DUID_FILE_UNREADABLE = 'The DUID list file could not be read';

export const certificateApi = {
  getProfiles: () => call('get_profiles', {}, 'Failed to fetch profiles'),
  setActiveProfile: (profileName: string) =>
    call('set_active_profile', { profileName }, 'Failed to set active profile'),
  getSelectedProfileCertificateInfos: (profileName: string) =>
    call('get_selected_profile_certificate_infos', { profileName }, 'Failed to get certificate infos'),
  getCertificateInfos: (certPath: string, pass: string) =>
    call('get_certificate_infos', { certPath, pass }, 'Failed to get certificate infos', { errorCode: 'unknown' }),
  deleteProfile: (profileName: string) => call('delete_profile', { profileName }, 'Failed to delete profile'),
  addDistributionKeyFile: (profileName: string, keyFilePath: string, password: string) =>
    call('add_distribution_key_file', { profileName, keyFilePath, password }, 'Failed to add distribution key file'),
  validateDistributionKeyFile: (keyFilePath: string, password: string) =>
    call('validate_distribution_key_file', { keyFilePath, password }, 'Failed to validate distribution key file'),
  deleteDistributionKeyFile2: (profileName: string) =>
    call('delete_distribution_key_file2', { profileName }, 'Failed to delete distribution key file 2'),
  deleteDistributorKey1: (profileName: string) =>
    call('delete_distributor_key1', { profileName }, 'Failed to delete distributor key 1'),
  getDuidList: () => call('get_duid_list', {}, 'Failed to get DUID list', { errorCode: 'unknown' }),
  /** Reads a file the open dialog handed back; the native side refuses any other path. */
  async readDuidListFile(path: string): Promise<DuidListFileRead> {
    try {
      const answer = await host().invoke('read_duid_list_file', { path });
      const duids = Array.isArray(answer) && answer.every((d) => typeof d === 'string') ? answer : undefined;
      return duids && duids.length > 0 ? { duids } : { error: DUID_FILE_UNREADABLE };
    } catch (error) {
      return { error: typeof error === 'string' && error !== '' ? error : DUID_FILE_UNREADABLE };
    }
  },
  addProfile: (profileName: string, caCertLocations: string[], certLocations: string[], pwdLocations: string[]) =>
    call('add_profile', { profileName, caCertLocations, certLocations, pwdLocations }, 'Failed to add profile'),
  importCertificate: (profileName: string, certLocation: string, password: string, korvoCa: boolean) =>
    call('import_certificate', { profileName, certLocation, password, korvoCa }, 'Failed to import certificate'),
  selectKorvoDistributor: (profileName: string, distributorVersion: string, distributorType: string) =>
    call(
      'select_korvo_distributor',
      { profileName, distributorVersion, distributorType },
      'Failed to select Korvo distributor',
    ),

  async generateKorvoCert(args: KorvoCertArgs): Promise<ServiceReply> {
    console.log('Calling Korvo certificate API with data:', withoutPassword(args));
    try {
      const reply = await host().invoke('generate_korvo_cert', { ...args });
      console.log('Korvo certificate API response:', reply);
      return asReply(reply, 'Failed to generate Korvo certificate');
    } catch (error) {
      console.error('Error calling Korvo certificate API:', error);
      return fallback(error, 'Failed to generate Korvo certificate');
    }
  },

  async generateBrevaneCert(args: BrevaneCertArgs): Promise<ServiceReply> {
    const { password: _, certificateType, ...shown } = args;
    console.log('Calling Brevane certificate API with data:', shown);
    let reply: unknown;
    try {
      if (certificateType === 'author') {
        console.log('Generating Brevane author certificate');
        const { profileName, authorName, organization, department, state, city, country, password, privilege } = args;
        reply = await host().invoke('generate_brevane_cert', {
          profileName, authorName, organization, department, state, city, country, password, privilege, certificateType,
        });
        console.log('Brevane author certificate response:', reply);
      } else if (certificateType === 'distributor') {
        console.log('Generating Brevane distributor certificate');
        const { profileName, authorName, privilege, duidList, password } = args;
        reply = await host().invoke('generate_brevane_cert', {
          profileName, authorName, privilege, duidList, password, certificateType,
        });
        console.log('Brevane distributor certificate response:', reply);
      } else {
        reply = { status: 'error', message: 'Invalid certificate type' };
      }
    } catch (error) {
      console.error('Error calling Brevane certificate API:', error);
      return fallback(error, 'Failed to generate Brevane certificate');
    }
    const r = asReply(reply, 'Failed to generate Brevane certificate');
    const kept: ServiceReply = {
      status: r.status,
      message: r.message,
      certificateLocation: r.certificateLocation,
      pwdLocation: r.pwdLocation,
    };
    if (isPageFallback(r)) pageFallbacks.add(kept);
    return kept;
  },
};
