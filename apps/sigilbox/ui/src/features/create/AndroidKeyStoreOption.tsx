import { Checkbox } from '@base-ui/react/checkbox';
import { useStore } from '@nanostores/react';
import { useState } from 'react';
import {
  androidImportErrorStore,
  androidImportReadyStore,
  androidKeyStoreFileStore,
  androidKeyStorePasswordStore,
  authorFieldsLockedStore,
  importAndroidCertificate,
  validateKeyFile,
} from './createCertificateStore';
import { InputError } from './validators';
import { KeyFileFields } from './form/KeyFileFields';
import { TickBox } from './form/TickBox';

export function AndroidKeyStoreOption() {
  const [ticked, setTicked] = useState(false);
  const [importing, setImporting] = useState(false);
  const path = useStore(androidKeyStoreFileStore);
  const password = useStore(androidKeyStorePasswordStore);
  const check = useStore(androidImportErrorStore);
  const ready = useStore(androidImportReadyStore);

  const importFile = async () => {
    if (path === undefined || password === undefined) return;
    setImporting(true);
    const answer = await validateKeyFile(path, password);
    setImporting(false);
    androidImportErrorStore.set(answer);
    if (answer.error === InputError.NoError) void importAndroidCertificate(path, password);
  };

  return (
    <div className="flex flex-col gap-2">
      <label className="flex items-center gap-2 text-[13px] text-[#989AA0]">
        <Checkbox.Root
          checked={ticked}
          onCheckedChange={(c) => {
            setTicked(c);
            authorFieldsLockedStore.set(false);
          }}
          className="inline-flex shrink-0 border-0 bg-transparent p-0"
        >
          <TickBox checked={ticked} />
        </Checkbox.Root>
        Use an existing Android author certificate
      </label>
      {ticked && (
        <div className="flex flex-col gap-3 rounded-[4px] bg-[#393E4499] p-3">
          <KeyFileFields
            keyFileLocation={path}
            keyFilePass={password}
            keyFilePassError={check}
            setKeyFileLocation={(p) => androidKeyStoreFileStore.set(p)}
            setKeyFilePass={(p) => {
              androidKeyStorePasswordStore.set(p);
              androidImportErrorStore.set({ error: InputError.NoError });
            }}
            androidKeyStoreImport
          />
          <div className="flex justify-end">
            <button
              type="button"
              disabled={path === undefined || !ready || importing}
              onClick={() => void importFile()}
              className={`rounded-[4px] border-0 px-3 py-1.5 text-[12px] font-medium text-white ${
                path === undefined || !ready || importing ? 'bg-[#3F454E] opacity-50' : 'bg-[#3B63FF]'
              }`}
            >
              Import file
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
