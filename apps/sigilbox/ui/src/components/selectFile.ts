import { host } from '../lib/host';

export interface FileFilter {
  readonly name: string;
  readonly extensions: readonly string[];
}

export const certificateFilter: FileFilter = Object.freeze({ name: 'Certificate', extensions: Object.freeze(['p12', 'pfx']) });
export const keyStoreFilter: FileFilter = Object.freeze({
  name: 'Certificate KeyStore',
  extensions: Object.freeze([...certificateFilter.extensions, 'jks']),
});

/** Asks for one file; resolves with its path, or null when the user cancelled. */
export async function selectFile(filters?: readonly FileFilter[]): Promise<string | null> {
  const options = Object.freeze({ multiple: false as const, directory: false as const, ...(filters ? { filters } : {}) });
  const answer = await host().openFile(options);
  console.log(answer);
  return answer;
}
