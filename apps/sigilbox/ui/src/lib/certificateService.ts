// Turns the service's replies into the page's records and keeps the window's
// copy of the profile list.
import { certificateApi } from './certificateApi';
import {
  createNewCertificate,
  type BrevaneCertificateRequest,
  type KorvoCertificateRequest,
} from './certificateCreation';
import { replyError } from './serviceError';
import {
  NOT_AVAILABLE,
  type CertificateKind,
  type CertificateData,
  type CertificateInfo,
  type CertificateProfile,
  type KeyDetails,
  type ServiceReply,
} from './types';

function present(value: unknown): value is string {
  return typeof value === 'string' && value !== '';
}

function firstOf(...values: unknown[]): string {
  for (const v of values) if (present(v)) return v;
  return NOT_AVAILABLE;
}

function localDate(text: unknown): string | undefined {
  if (!present(text)) return undefined;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? undefined : date.toLocaleDateString();
}

export function placeholderKey(id: string, filename: string): KeyDetails {
  return {
    id,
    filename,
    verifiedBy: NOT_AVAILABLE,
    identity: NOT_AVAILABLE,
    country: NOT_AVAILABLE,
    state: NOT_AVAILABLE,
    city: NOT_AVAILABLE,
    organization: NOT_AVAILABLE,
    department: NOT_AVAILABLE,
    expiresOn: NOT_AVAILABLE,
    keyFileLocation: NOT_AVAILABLE,
  };
}

/** The number of a profile id "profile-N", or undefined. */
export function profileNumber(id: string): number | undefined {
  const m = /^profile-(\d+)$/.exec(id);
  return m ? Number(m[1]) : undefined;
}

/** The number for a profile appended to `profiles`: one past the length, or the next one no listed profile uses. */
export function nextProfileNumber(profiles: readonly CertificateProfile[]): number {
  const used = new Set(profiles.map((p) => p.id));
  let n = profiles.length + 1;
  while (used.has(`profile-${n}`)) n += 1;
  return n;
}

export class CertificateService {
  certificateData: CertificateData = { profiles: [], selectedProfile: undefined };

  createCertificateProfile(name: string, index: number): CertificateProfile {
    const n = index + 1;
    return {
      id: `profile-${n}`,
      name,
      authorKey: placeholderKey(`author-${n}`, `${name}_author.p12`),
      distributorKey: placeholderKey(`distributor-${n}`, `${name}_distributor.p12`),
    };
  }

  transformApiDataToCertificateData(data: unknown): CertificateData {
    const d = (data ?? {}) as { profiles?: unknown; activeProfile?: unknown };
    if (!Array.isArray(d.profiles)) throw new Error('The service answered without a profile list');
    const profiles = d.profiles.map((p, i) =>
      this.createCertificateProfile(String((p as { name?: unknown } | null)?.name ?? ''), i),
    );
    let selectedProfile: string | undefined;
    if (present(d.activeProfile)) selectedProfile = profiles.find((p) => p.name === d.activeProfile)?.id;
    else selectedProfile = profiles[0]?.id;
    return { profiles, selectedProfile };
  }

  mapCertificateInfoToKeyDetails(info: CertificateInfo, id: string, filename: string): KeyDetails {
    console.log(`🔍 Mapping certificate info for ${id}:`, info);
    const details: KeyDetails = {
      id,
      filename,
      verifiedBy: firstOf(info.verifiedBy, info.issuer),
      identity: firstOf(info.commonName),
      country: firstOf(info.country),
      state: firstOf(info.state),
      city: firstOf(info.city),
      organization: firstOf(info.organization),
      department: firstOf(info.department, info.organizationalUnit),
      expiresOn: firstOf(info.expiresOn, localDate(info.validTo)),
      keyFileLocation: firstOf(info.keyFileLocation),
    };
    console.log(`📋 Mapped certificate info for ${id}:`, details);
    return details;
  }

  /** Replaces the keys of `profile` by those the reply describes. */
  private applyKeyInfos(profile: CertificateProfile, reply: ServiceReply): void {
    const info = (key: string) => {
      const v = reply[key];
      return typeof v === 'object' && v !== null ? (v as CertificateInfo) : undefined;
    };
    const author = info('authorCertInfo');
    const distributor = info('distributorCertInfo');
    const distributor2 = info('distributorKey2CertInfo');
    if (author) profile.authorKey = this.mapCertificateInfoToKeyDetails(author, `author-${profile.id}`, `${profile.name}_author.p12`);
    if (distributor)
      profile.distributorKey = this.mapCertificateInfoToKeyDetails(
        distributor,
        `distributor-${profile.id}`,
        `${profile.name}_distributor.p12`,
      );
    if (distributor2)
      profile.distributorKey2 = this.mapCertificateInfoToKeyDetails(
        distributor2,
        `distributor2-${profile.id}`,
        `${profile.name}_distributor2.p12`,
      );
  }

  async getListCertificateData(): Promise<CertificateData> {
    try {
      const reply = await certificateApi.getProfiles();
      let data: CertificateData;
      if (reply.status === 'error') {
        if (typeof reply.message === 'string' && reply.message.includes('Invalid profiles.xml structure')) {
          data = { profiles: [], selectedProfile: undefined };
          this.certificateData = data;
          return data;
        }
        throw replyError(reply, 'Failed to fetch profiles');
      }
      data = this.transformApiDataToCertificateData(reply.data);
      this.certificateData = data;
      const selected = data.profiles.find((p) => p.id === data.selectedProfile);
      if (selected) {
        try {
          const infos = await certificateApi.getSelectedProfileCertificateInfos(selected.name);
          if (infos.status === 'success') this.applyKeyInfos(selected, infos);
        } catch (error) {
          console.error(`Failed to fetch certificate info for active profile ${selected.name}:`, error);
        }
      }
      return data;
    } catch (error) {
      console.error('Failed to fetch initial certificate data:', error);
      throw error;
    }
  }

  async getCertificateDetails(profile: CertificateProfile): Promise<CertificateProfile> {
    if (profile.authorKey.verifiedBy !== NOT_AVAILABLE) return profile;
    try {
      const reply = await certificateApi.getSelectedProfileCertificateInfos(profile.name);
      if (reply.status === 'error') throw replyError(reply, 'Failed to get certificate infos');
      this.applyKeyInfos(profile, reply);
      return profile;
    } catch (error) {
      console.error('Failed to get certificate details:', error);
      throw error;
    }
  }

  async deleteCertificate(name: string): Promise<{ wasActive: boolean; newActiveProfile?: string }> {
    try {
      const reply = await certificateApi.deleteProfile(name);
      if (reply.status === 'error') throw replyError(reply, 'Failed to delete profile');
      this.certificateData.profiles = this.certificateData.profiles.filter((p) => p.name !== name);
      return {
        wasActive: reply.wasActive === true,
        newActiveProfile: present(reply.newActiveProfile) ? reply.newActiveProfile : undefined,
      };
    } catch (error) {
      console.error('Failed to delete certificate:', error);
      throw error;
    }
  }

  async markCertificate(name: string): Promise<void> {
    try {
      const reply = await certificateApi.setActiveProfile(name);
      if (reply.status === 'error') throw replyError(reply, 'Failed to set active profile');
    } catch (error) {
      console.error('Failed to mark certificate:', error);
      throw error;
    }
  }

  private find(id: string): CertificateProfile {
    const profile = this.certificateData.profiles.find((p) => p.id === id);
    if (!profile) throw new Error(`Profile with ID ${id} not found`);
    return profile;
  }

  async addDistributionKeyFile(id: string, path: string, password: string): Promise<KeyDetails | undefined> {
    try {
      const profile = this.find(id);
      const reply = await certificateApi.addDistributionKeyFile(profile.name, path, password);
      if (reply.status === 'error') throw replyError(reply, 'Failed to add distribution key file');
      const info = reply.certificateInfo;
      if (typeof info !== 'object' || info === null) return undefined;
      const key = this.mapCertificateInfoToKeyDetails(
        info as CertificateInfo,
        `distributor2-${profile.id}`,
        `${profile.name}_distributor2.p12`,
      );
      profile.distributorKey2 = key;
      return key;
    } catch (error) {
      console.error('Failed to add distribution key file:', error);
      throw error;
    }
  }

  async deleteDistributionKeyFile2(id: string): Promise<void> {
    try {
      const profile = this.find(id);
      const reply = await certificateApi.deleteDistributionKeyFile2(profile.name);
      if (reply.status === 'error') throw replyError(reply, 'Failed to delete distribution key file 2');
      profile.distributorKey2 = undefined;
    } catch (error) {
      console.error('Failed to delete distribution key file 2:', error);
      throw error;
    }
  }

  async deleteDistributorKey1(id: string): Promise<void> {
    try {
      const profile = this.find(id);
      if (!profile.distributorKey2) throw new Error('Distributor key 2 does not exist');
      const reply = await certificateApi.deleteDistributorKey1(profile.name);
      if (reply.status === 'error') throw replyError(reply, 'Failed to delete distributor key 1');
      profile.distributorKey = { ...profile.distributorKey2 };
      profile.distributorKey2 = undefined;
    } catch (error) {
      console.error('Failed to delete distributor key 1:', error);
      throw error;
    }
  }

  async validateDistributionKeyFile(
    path: string,
    password: string,
  ): Promise<{ isValid: true } | { isValid: false; error?: string; errorCode?: string }> {
    const reply = await certificateApi.validateDistributionKeyFile(path, password);
    if (reply.status === 'error')
      return {
        isValid: false,
        error: reply.message,
        errorCode: typeof reply.errorCode === 'string' ? reply.errorCode : undefined,
      };
    return { isValid: true };
  }

  /**
   * Makes a new profile from a creation request (`lib/certificateCreation.ts`):
   * resolves once it is added; rejects with a `CreationError` saying what failed.
   */
  createNewCertificate(
    kind: CertificateKind,
    request: KorvoCertificateRequest | BrevaneCertificateRequest,
    authorImported: boolean,
    distributorImported: boolean,
  ): Promise<void> {
    return createNewCertificate(kind, request, authorImported, distributorImported);
  }
}

export const certificateService = new CertificateService();
