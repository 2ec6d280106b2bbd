import { certificateFilter, keyStoreFilter, selectFile } from '../../../components/selectFile';
import { errorText, InputError } from '../validators';
import type { KeyFileCheck } from '../createCertificateStore';
import { FormTextField } from './FormTextField';
import { RequiredLabel } from './RequiredLabel';

/** The line under a key file's password: the wrong-password text, or the service's reason. */
export function keyFileLine(check: KeyFileCheck | undefined): string | undefined {
  if (!check) return undefined;
  if (check.error === InputError.ImportFailed) return check.message;
  return errorText('keyFilePassword', check.error);
}

export function KeyFileFields({
  keyFileLocation,
  keyFilePass,
  keyFilePassError,
  setKeyFileLocation,
  setKeyFilePass,
  androidKeyStoreImport = false,
}: {
  keyFileLocation: string | undefined;
  keyFilePass: string | undefined;
  keyFilePassError: KeyFileCheck | undefined;
  setKeyFileLocation: (path: string | undefined) => void;
  setKeyFilePass: (password: string) => void;
  androidKeyStoreImport?: boolean;
}) {
  const browse = async () => {
    try {
      const path = await selectFile([androidKeyStoreImport ? keyStoreFilter : certificateFilter]);
      setKeyFileLocation(path ?? undefined);
    } catch (error) {
      console.error(error);
    }
  };
  return (
    <div className="grid grid-cols-[95px_1fr] items-start gap-x-2 gap-y-3">
      <span className="pt-1.5">
        <RequiredLabel title="File Location" />
      </span>
      <div className="flex gap-2">
        <FormTextField
          label="File Location"
          placeholder="Select author certificate file..."
          value={keyFileLocation}
          disabled
          viewDisabled={keyFileLocation !== undefined}
        />
        <button
          type="button"
          onClick={() => void browse()}
          className="h-8 shrink-0 rounded-[4px] border border-[#6C9DFF] bg-transparent px-3 text-[12px] text-[#6C9DFF]"
        >
          Browse
        </button>
      </div>
      <span className="pt-1.5">
        <RequiredLabel title="Password" />
      </span>
      <FormTextField
        label="Key file password"
        placeholder="Enter your password"
        pw
        value={keyFilePass}
        error={keyFileLine(keyFilePassError)}
        onInputChange={setKeyFilePass}
      />
    </div>
  );
}
