import { certificateFilter, keyStoreFilter, selectFile } from '../../../components/selectFile';
import { errorText, InputError } from '../validators';
import type { KeyFileCheck } from '../createCertificateStore';
import { FormTextField } from './FormTextField';
import { BrowseField } from './BrowseField';
import { FieldRow } from './FieldRow';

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
      <FieldRow label="File Location">
        <BrowseField
          label="File Location"
          placeholder="Select author certificate file..."
          path={keyFileLocation}
          onBrowse={() => void browse()}
        />
      </FieldRow>
      <FieldRow label="Password">
        <FormTextField
          label="Key file password"
          placeholder="Enter your password"
          pw
          value={keyFilePass}
          errorType={keyFilePassError?.error}
          shouldShowErrorState={() => keyFileLine(keyFilePassError) !== undefined}
          errorText={() => keyFileLine(keyFilePassError)}
          onInputChange={setKeyFilePass}
        />
      </FieldRow>
    </div>
  );
}
