import type { ExtensionInformation } from '../lib/types';

/** An active extension repository named after its id, with `extra` over it. */
export const extension = (id: string, extra: Partial<ExtensionInformation> = {}): ExtensionInformation => ({
  id,
  name: `Ext ${id}`,
  repository: `https://repo.example/${id}/`,
  repotype: 'http',
  vendor: null,
  description: null,
  activate: 'true',
  lastmodified: null,
  is_default_extension: false,
  error: null,
  ...extra,
});
