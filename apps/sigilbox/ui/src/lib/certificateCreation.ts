// The command sequence that makes a new profile: two key steps, one after the
// other, then add_profile with the locations they reported.
import { certificateApi, isPageFallback } from './certificateApi';
import { ServiceError } from './serviceError';
import { CertificateKind, type AuthorSubject, type ServiceReply } from './types';

/** What both kinds of creation request carry. */
interface CertificateRequestBase extends AuthorSubject {
  pswd: string;
  confirmPswd: string;
  authorKeyFilePath: string;
  authorKeyPass: string;
  distributorKeyFilePath: string;
  distributorKeyPass: string;
}

export interface KorvoCertificateRequest extends CertificateRequestBase {
  version: string;
  distributorType: string;
  certificateType: 'korvo';
}

export interface BrevaneCertificateRequest extends CertificateRequestBase {
  privilegeLevel: string;
  distributorPswd: string;
  duidList: string[];
  certificateType: 'brevane';
}

/** A failed step: the service's refusal (`fromService`) or the page's own text. */
export class CreationError extends ServiceError {
  readonly fromService: boolean;
  constructor(message: string, fromService: boolean, errorCode?: string) {
    super(message, errorCode);
    this.name = 'CreationError';
    this.fromService = fromService;
  }
}

interface Locations {
  ca?: string;
  certificate: string;
  password: string;
}

function text(v: unknown): string | undefined {
  return typeof v === 'string' && v !== '' ? v : undefined;
}

/** A step counts only when the service says "success" and names where it put the key and its password. */
export function stepLocations(reply: ServiceReply, fallbackText: string): Locations {
  if (reply.status !== 'success') {
    const fromService = !isPageFallback(reply) && text(reply.message) !== undefined;
    throw new CreationError(text(reply.message) ?? fallbackText, fromService, text(reply.errorCode));
  }
  const certificate = text(reply.certificateLocation);
  const password = text(reply.pwdLocation);
  if (certificate === undefined || password === undefined) {
    throw new CreationError(`${fallbackText}: the service did not say where it stored the certificate`, true);
  }
  return { ca: text(reply.caCertificatelocation), certificate, password };
}

const PASSWORD_FIELDS = ['pswd', 'confirmPswd', 'authorKeyPass', 'distributorKeyPass', 'distributorPswd'];

function withoutPasswords(request: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(request).filter(([k]) => !PASSWORD_FIELDS.includes(k)));
}

export async function createNewCertificate(
  kind: CertificateKind,
  request: KorvoCertificateRequest | BrevaneCertificateRequest,
  authorImported: boolean,
  distributorImported: boolean,
): Promise<void> {
  console.log(`Creating ${kind} certificate:`, withoutPasswords(request));
  try {
    const name = request.profileName;
    let author: Locations;
    let distributor: Locations;
    // Both kinds import a key the same way; only the CA list differs.
    const importKey = (which: 'author' | 'distributor', korvoCa: boolean) =>
      which === 'author'
        ? certificateApi.importCertificate(name, request.authorKeyFilePath, request.authorKeyPass, korvoCa)
        : certificateApi.importCertificate(name, request.distributorKeyFilePath, request.distributorKeyPass, korvoCa);
    const { authorName, organization, department, state, city, country } = request;
    const authorSubject = { profileName: name, authorName, organization, department, state, city, country };
    if (kind === CertificateKind.Korvo) {
      const r = request as KorvoCertificateRequest;
      distributor = stepLocations(
        distributorImported
          ? await importKey('distributor', true)
          : await certificateApi.selectKorvoDistributor(name, r.version, r.distributorType),
        'Failed to select Korvo distributor',
      );
      author = stepLocations(
        authorImported
          ? await importKey('author', true)
          : await certificateApi.generateKorvoCert({
              ...authorSubject,
              password: r.pswd,
              version: r.version,
              distributorType: r.distributorType,
            }),
        'Failed to generate Korvo certificate',
      );
    } else if (kind === CertificateKind.Brevane) {
      const r = request as BrevaneCertificateRequest;
      author = stepLocations(
        authorImported
          ? await importKey('author', false)
          : await certificateApi.generateBrevaneCert({
              ...authorSubject,
              password: r.pswd,
              privilege: r.privilegeLevel,
              certificateType: 'author',
            }),
        'Failed to generate Brevane Author certificate',
      );
      distributor = stepLocations(
        distributorImported
          ? await importKey('distributor', false)
          : await certificateApi.generateBrevaneCert({
              profileName: name,
              authorName: r.authorName,
              privilege: r.privilegeLevel,
              duidList: r.duidList,
              password: r.distributorPswd,
              certificateType: 'distributor',
            }),
        'Failed to generate Brevane Distributor certificate',
      );
    } else {
      throw new CreationError(`Unsupported certificate type: ${kind as number}`, false);
    }

    const both = (pick: (l: Locations) => string | undefined) =>
      [pick(author), pick(distributor)].filter((v): v is string => v !== undefined && v !== '');
    const added = await certificateApi.addProfile(
      name,
      both((l) => l.ca),
      both((l) => l.certificate),
      both((l) => l.password),
    );
    if (added.status !== 'success') {
      const fromService = !isPageFallback(added) && text(added.message) !== undefined;
      throw new CreationError(text(added.message) ?? `Failed to add ${kind} profile`, fromService);
    }
  } catch (error) {
    console.error(`Failed to create ${kind} certificate:`, error);
    throw error;
  }
}
