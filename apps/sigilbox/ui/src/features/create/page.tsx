import { CreateCertificatePage } from './CreateCertificatePage';

export const component = CreateCertificatePage;
