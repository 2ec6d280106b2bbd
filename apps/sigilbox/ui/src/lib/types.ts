// Records of the page and the service replies it reads.

export const CertificateKind = { Korvo: 0, Brevane: 1 } as const;
export type CertificateKind = (typeof CertificateKind)[keyof typeof CertificateKind];

export const CreationStatus = { None: 0, Ongoing: 1, Success: 2, Failed: 3 } as const;
export type CreationStatus = (typeof CreationStatus)[keyof typeof CreationStatus];

/** Stands for a value the service has not given. */
export const NOT_AVAILABLE = 'N/A';

export interface KeyDetails {
  id: string;
  filename: string;
  verifiedBy: string;
  identity: string;
  country: string;
  state: string;
  city: string;
  organization: string;
  department: string;
  expiresOn: string;
  keyFileLocation: string;
}

export interface CertificateProfile {
  id: string;
  name: string;
  authorKey: KeyDetails;
  distributorKey: KeyDetails;
  distributorKey2?: KeyDetails;
}

export interface CertificateData {
  profiles: CertificateProfile[];
  selectedProfile?: string;
}

export interface CertificateInfo {
  verifiedBy?: string | null;
  issuer?: string | null;
  commonName?: string | null;
  country?: string | null;
  state?: string | null;
  city?: string | null;
  organization?: string | null;
  department?: string | null;
  organizationalUnit?: string | null;
  expiresOn?: string | null;
  validTo?: string | null;
  keyFileLocation?: string | null;
}

/** A command's answer: the service's JSON object, or the page's own fallback. */
export interface ServiceReply {
  status?: string;
  message?: string;
  errorCode?: string;
  [member: string]: unknown;
}

export function isReply(value: unknown): value is ServiceReply {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Who a new author certificate names, and the profile it is made for. */
export interface AuthorSubject {
  profileName: string;
  authorName: string;
  organization: string;
  department: string;
  state: string;
  city: string;
  country: string;
}
